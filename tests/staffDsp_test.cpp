// The staff roll on a replaced clock: each picture fades out at its line's
// time, the roll ends early on an empty line, a missing picture or a thread
// that cannot start, and the title follows with its opening.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "card_fixture.h"
#include "display_fixture.h"
#include "frame_stepper.h"
#include "log.h"
#include "pack.h"
#include "pack_fixture.h"
#include "plat_file.h"
#include "staffDsp.h"
#include "startup.h"
#include "syncThread.h"
#include "taskList.h"
#include "texMng.h"

namespace {

// The title that follows the roll plays its opening first.
bool TitleOpening()
{
    const TASKNODE* title = TaskScan(MENU_TASK_ID);
    return title && title->desc.progno == 0;
}

// What one frame showed: the time, the picture on screen and the fade.
struct Seen {
    uint32_t ms;
    int picture;  // -1: none
    int fade;
};

class StaffDspTest : public DisplayTest {
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        stepper = std::make_unique<FrameStepper>();
        // Near the wrap of the tick, so the roll's clock must wrap with it.
        FrameStepper::SetTick(0xFFFFFFFFu - 4000);
        ASSERT_EQ(SyncThInit(), 1);
        g_pTexMng = new CTexMng;
    }
    void TearDown() override
    {
        SyncThEnd();
        TaskDeleteAll();
        SyncThRelease();
        delete g_pTexMng;
        g_pTexMng = nullptr;
        PackRelease();
        stepper.reset();
        g_Fade.Reset();
        DisplayTest::TearDown();
    }
    // Pictures staff_00.bmp ... of the given count, and the file.
    void Data(int pictures, const std::string& staff)
    {
        std::vector<PackFixtureEntry> entries;
        for (int i = 0; i < pictures; i++)
            entries.push_back({"staff_0" + std::to_string(i) + ".bmp",
                               MakePicture(8, 8, 8, [i](int, int) { return 0x102030u * uint32_t(i + 1); })});
        WriteFixturePack(folder.Path(), 0, entries);
        ASSERT_EQ(PackLoadHeaders(), 1);
        WriteBytes(folder.File("DAT/staff.dat"), std::vector<uint8_t>(staff.begin(), staff.end()));
    }
    // The picture whose texture is held and was drawn in the last frame.
    int PictureOnScreen() const
    {
        if (SpritesWithTexture(stepper->Records(), g_StaffDspDraw.pTexture).empty()) return -1;
        for (int i = 0; i < 10; i++) {
            int pack = 0;
            const int ix = ResIxFind(("staff_0" + std::to_string(i) + ".bmp").c_str(), &pack);
            if (ix >= 0 && g_pTexMng->GetRefs(ix, pack) > 0) return i;
        }
        return -1;
    }
    // Frames until the roll's task is gone (at most limit frames).
    std::vector<Seen> Roll(int limit = 3000)
    {
        std::vector<Seen> seen;
        start = FrameStepper::Tick();
        ASSERT_NE_RETURN(CreateStaffDsp());
        for (int f = 0; f < limit && TaskScan(STAFFDSP_TASK_ID); f++) {
            stepper->Step();
            seen.push_back({FrameStepper::Tick() - start, PictureOnScreen(), g_Fade.GetState()});
        }
        return seen;
    }
    // Each picture's first frame of fading out, in ms from the start.
    static std::vector<uint32_t> FadeOuts(const std::vector<Seen>& seen)
    {
        std::vector<uint32_t> out;
        for (size_t i = 1; i < seen.size(); i++)
            if (seen[i].fade == FADE_OUT && seen[i - 1].fade != FADE_OUT) out.push_back(seen[i].ms);
        return out;
    }
    static void ASSERT_NE_RETURN(TASKNODE* node) { ASSERT_NE(node, nullptr); }

    TempProgramFolder folder{"staff"};
    std::unique_ptr<FrameStepper> stepper;
    uint32_t start = 0;
};

}  // namespace

TEST_F(StaffDspTest, EachPictureFadesOutAtItsTime)
{
    Data(3, "10\r\n20\r\n30\r\n");
    const std::vector<Seen> seen = Roll();
    const std::vector<uint32_t> outs = FadeOuts(seen);
    ASSERT_EQ(outs.size(), 3u);
    // The roll's clock starts a frame or two after the task: fade-outs lie just past each time.
    for (size_t i = 0; i < 3; i++) {
        EXPECT_GE(outs[i], 10000u * (i + 1)) << i;
        EXPECT_LT(outs[i], 10000u * (i + 1) + 100) << i;
    }
    // The pictures come in order, one at a time, each shown through its hold.
    std::vector<int> order;
    for (const Seen& s : seen)
        if (s.picture >= 0 && (order.empty() || order.back() != s.picture)) order.push_back(s.picture);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(seen.back().picture, -1);
    EXPECT_EQ(TaskScan(STAFFDSP_TASK_ID), nullptr);
    EXPECT_TRUE(TitleOpening());
}

TEST_F(StaffDspTest, ATimeAlreadyPastFadesOutAtOnce)
{
    Data(2, "1\r\n2\r\n");
    const std::vector<Seen> seen = Roll();
    const std::vector<uint32_t> outs = FadeOuts(seen);
    ASSERT_EQ(outs.size(), 2u);
    // Picture 1 has faded in long after 2 s: it is never held.
    size_t in = 0;
    for (size_t i = 0; i < seen.size(); i++)
        if (seen[i].picture == 1 && seen[i].fade == FADE_IDLE) in = i;
    ASSERT_GT(in, 0u);
    EXPECT_LE(outs[1], seen[in].ms + 34);
    EXPECT_TRUE(TitleOpening());
}

TEST_F(StaffDspTest, TheRollEndsEarlyAndTheTitleStillFollows)
{
    struct Case {
        const char* what;
        int pictures;
        const char* staff;
        size_t fadeOuts;
    } cases[] = {
        {"an empty first line", 2, "\r\n10\r\n", 0},
        {"a missing picture", 1, "3\r\n6\r\n", 1},
        {"no staff file", 1, nullptr, 0},
    };
    for (const Case& c : cases) {
        Data(c.pictures, c.staff ? c.staff : "");
        if (!c.staff) PlatRemoveFile("DAT\\staff.dat");
        TaskDeleteById(MENU_TASK_ID);
        const std::vector<Seen> seen = Roll();
        EXPECT_EQ(FadeOuts(seen).size(), c.fadeOuts) << c.what;
        EXPECT_EQ(TaskScan(STAFFDSP_TASK_ID), nullptr) << c.what;
        EXPECT_TRUE(TitleOpening()) << c.what;
        EXPECT_EQ(g_StaffDspDraw.pTexture, nullptr) << c.what;
        int pack = 0;
        EXPECT_EQ(g_pTexMng->GetRefs(ResIxFind("staff_00.bmp", &pack), pack), 0) << c.what;
        PackRelease();
    }
}

namespace {

void Forever(int)
{
    for (;;) SyncThSuspend();
}

}  // namespace

TEST_F(StaffDspTest, AThreadThatCannotStartEndsTheRoll)
{
    Data(1, "10\r\n");
    for (int i = 0; i < kSyncThSlots; i++) ASSERT_GE(SyncThCreate(NullProc, NullProc, Forever, "busy"), 0);
    const std::vector<Seen> seen = Roll(10);
    EXPECT_EQ(TaskScan(STAFFDSP_TASK_ID), nullptr);
    EXPECT_TRUE(TitleOpening());
    EXPECT_LE(seen.size(), 3u);
}

TEST_F(StaffDspTest, ARollEndedByShutdownGivesItsPictureBack)
{
    Data(1, "10\r\n");
    ASSERT_NE(CreateStaffDsp(), nullptr);
    stepper->Step(60);
    ASSERT_EQ(PictureOnScreen(), 0);
    // Shutdown's order: the sync threads end, then the tasks go.
    SyncThEnd();
    TaskDeleteAll();
    int pack = 0;
    EXPECT_EQ(g_pTexMng->GetRefs(ResIxFind("staff_00.bmp", &pack), pack), 0);
    EXPECT_EQ(g_StaffDspDraw.pTexture, nullptr);
}
