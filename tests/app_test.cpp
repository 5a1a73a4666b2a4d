/*
 * Takes the program through start-up, its message loop and shutdown, and checks the globals, files
 * and message boxes that result. Each fixture test works in a fresh folder handed over as the
 * /path option, so the log, settings and packs are real files there. Hooks collect the names of
 * shutdown steps and the texts of boxes in two shared vectors. Start-up has a fixed order,
 * AppInitSystem, AppCreateWindow, then AppInitGame, and a test stops at the stage it needs.
 * TearDown calls AppExit even after a test that has already exited, so a repeated exit has to be
 * harmless.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BcbDfmDesktop.h"
#include "Gloabel.h"
#include "app.h"
#include "deckTask.h"
#include "formWindow.h"
#include "input.h"
#include "packImage.h"
#include "plat_clock.h"
#include "plat_file.h"
#include "plat_msgbox.h"
#include "plat_window.h"
#include "setting.h"
#include "startup.h"
#include "taskList.h"
#include "texture.h"

namespace fs = std::filesystem;

namespace {

// Global because the hooks are plain functions. TearDown's AppExit still adds to it, so SetUp has
// to clear it before the next test.
std::vector<std::string> g_steps;
std::vector<std::string> g_boxes;

void RecordStep(const APPSTEP& step)
{
    // Start-up phases are left out, so a test can compare the whole vector with a list of shutdown
    // steps.
    if (step.phase == APP_PHASE_EXIT || step.phase == APP_PHASE_RESOURCE_RELEASE) g_steps.push_back(step.name);
}

void RecordBox(const char* text, const char* caption, int)
{
    // The caption is checked here for each recorded box, so the tests compare texts alone.
    EXPECT_STREQ(caption, "Orvinta");
    g_boxes.push_back(text);
}

std::string ReadFile(const fs::path& p)
{
    // Binary mode keeps the line ends as written. A file that cannot be opened gives an empty
    // string, which the searches in the settings test then report.
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Pack 00 with a 2 by 2 picture in entries 0, 1 and 128 and nothing elsewhere.
void WritePack00(const fs::path& root)
{
    PackPicture picture;
    picture.width = 2;
    picture.height = 2;
    // Palette indices row by row: 0 1 on the first line, 1 0 on the second.
    picture.index = {0, 1, 1, 0};
    std::vector<uint8_t> image;
    ASSERT_EQ(PackImageEncode(picture, 128, image), 1);
    std::vector<uint8_t> hed, dat;
    // The header needs a place for each number up to 128, also for the unused ones, because an
    // entry is found by its position. That makes 129 entries of 12 bytes, 1548 in all.
    for (uint32_t entry = 0; entry <= 128; ++entry) {
        const bool used = entry == 0 || entry == 1 || entry == 128;
        // Offset, size and a zero. The offset is taken before the image is appended: with an image
        // of N bytes, entry 0 starts at 0, entry 1 at N and entry 128 at 2N, while entries 2 to
        // 127 have size 0.
        const uint32_t head[3] = {uint32_t(dat.size()), used ? uint32_t(image.size()) : 0u, 0u};
        const auto* bytes = reinterpret_cast<const uint8_t*>(head);
        hed.insert(hed.end(), bytes, bytes + sizeof head);
        if (used) dat.insert(dat.end(), image.begin(), image.end());
    }
    fs::create_directories(root / "DAT");
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // start reads it.
    std::ofstream(root / "DAT" / "pack00.hed", std::ios::binary).write(reinterpret_cast<const char*>(hed.data()), hed.size());
    std::ofstream(root / "DAT" / "pack00.dat", std::ios::binary).write(reinterpret_cast<const char*>(dat.data()), dat.size());
}

// Exec passes since StartGameCountingFrames last set it to 0.
int g_nExecs = 0;

// Ends the program from its third frame, as the title's quit item does.
int QuitOnThirdFrame(TASKDESC*)
{
    // Posted, not called, so the pass under way finishes and the loop takes the command
    // afterwards. The test for exactly 3 posts it once, even if more passes followed.
    if (++g_nExecs == 3) PlatPostMessage(g_hWnd, WM_COMMAND, APP_CMD_QUIT, APPMSG_NORMAL_END);
    return 0;
}

// A started game with one task that counts its exec passes and quits on the third.
void StartGameCountingFrames()
{
    // A fatal assertion returns from this helper only, not from the test. Callers therefore check
    // HasFatalFailure before they enter the loop, which without the task would have nothing to end
    // it.
    ASSERT_EQ(AppInitSystem(), 1);
    ASSERT_EQ(AppCreateWindow(), 1);
    ASSERT_EQ(AppInitGame(), 1);
    g_nExecs = 0;
    TASKDESC desc;
    // Must come before the two assignments below, which replace what it fills in.
    TaskInitDesc(&desc);
    desc.skipNextExec = 0;
    desc.exec = QuitOnThirdFrame;
    ASSERT_NE(TaskCreate(&desc), nullptr);
}

}  // namespace

// Gives a test its own program folder and the recording hooks, and ends the program whatever stage
// the test reached.
class AppTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs that run at the same time apart. A folder left by an
        // earlier process with the same id is removed first.
        root = fs::temp_directory_path() / ("orv_app_" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        const std::string dir = root.string();
        // The array points into dir, so dir has to outlive the call below.
        const char* argv[] = {"orvinta", "/path", dir.c_str()};
        // Has to precede AppInitSystem, which already writes the log and reads the packs under
        // this path.
        AppSetBasePath(3, argv);
        g_steps.clear();
        g_boxes.clear();
        PlatSetMessageBoxHook(RecordBox);
        AppSetStepHook(RecordStep);
    }
    void TearDown() override
    {
        // Runs while the hooks are still set and the folder still exists, because the exit reports
        // its steps and writes the settings file.
        AppExit(APPMSG_NORMAL_END);
        PlatWindowSystemQuit();
        AppSetStepHook(nullptr);
        PlatSetMessageBoxHook(nullptr);
        fs::remove_all(root);
    }
    fs::path root;
};

TEST_F(AppTest, StartsAndShutsDownHeadless)
{
    // Stands for an earlier run's log; the start below has to empty it.
    std::ofstream(root / "Lumbrook.log") << "a line of the last run\n";
    ASSERT_EQ(AppInitSystem(), 1);
    ASSERT_TRUE(fs::exists(root / "Lumbrook.log"));
    std::ifstream log(root / "Lumbrook.log");
    const std::string first((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    // Looks for the old line instead of expecting an empty file, since the new run may already
    // have logged something.
    EXPECT_EQ(first.find("last run"), std::string::npos) << "the log of the last run is emptied";
    ASSERT_EQ(AppCreateWindow(), 1);
    ASSERT_NE(g_hWnd, nullptr);
    ASSERT_EQ(AppInitGame(), 1);

    // Queued before the loop begins, so AppRunLoop finds it waiting and returns; the loop runs on
    // this thread and nothing else would end it.
    ASSERT_TRUE(PlatPostMessage(g_hWnd, WM_CLOSE, 0, 0));
    EXPECT_EQ(AppRunLoop(), 0);
    // The close message alone led to the full shutdown; this test does not call AppExit itself
    // before these checks.
    EXPECT_EQ(g_hWnd, nullptr);
    EXPECT_TRUE(g_boxes.empty()) << "a normal end shows no message";
    EXPECT_FALSE(g_steps.empty());
}

TEST_F(AppTest, ProgramWideResourcesComeFromPackZeroAndGoBack)
{
    // The pack must exist before AppInitSystem, the stage at which pack headers are read.
    WritePack00(root);
    ASSERT_EQ(AppInitSystem(), 1);
    ASSERT_EQ(AppCreateWindow(), 1);
    ASSERT_EQ(AppInitGame(), 1);
    EXPECT_NE(g_pCardAlphaImg0, nullptr);
    EXPECT_NE(g_pCardAlphaImg1, nullptr);
    EXPECT_NE(g_pCardBackTex, nullptr);
    // Called here and not left to TearDown, so that the pointers can be checked afterwards.
    AppExit(APPMSG_NORMAL_END);
    EXPECT_EQ(g_pCardAlphaImg0, nullptr);
    EXPECT_EQ(g_pCardAlphaImg1, nullptr);
    EXPECT_EQ(g_pCardBackTex, nullptr);
}

TEST_F(AppTest, SampleCardPicturesHaveTheSizesTheScreensDrawThemAt)
{
    // The program folder reads the built sample data through links to its files.
    const fs::path sample = fs::path(getenv("ORV_BUILD_DIR")) / "game" / "DAT";
    // Without the built sample data there is nothing to measure, so the test is skipped, not
    // failed.
    if (!fs::exists(sample / "card001.dat")) GTEST_SKIP() << "no sample data in this build";
    fs::create_directories(root / "DAT");
    // DAT is a real folder that holds links, so TearDown's remove_all deletes the links and leaves
    // the built data alone.
    for (const auto& e : fs::directory_iterator(sample)) fs::create_symlink(e.path(), root / "DAT" / e.path().filename());
    ASSERT_EQ(AppInitSystem(), 1);
    ASSERT_EQ(AppCreateWindow(), 1);
    ASSERT_EQ(AppInitGame(), 1);

    // Picture 0 is what the board draws at a quarter into its 70 by 100 cells,
    // picture 1 what the item lists draw at its own size in theirs.
    for (int set = 0; set < CARD_SET_NUM; ++set) {
        // Fatal, because front() on an empty vector is undefined. One card from each set stands
        // for the set.
        ASSERT_FALSE(CardTableGet().sets[set].records.empty()) << "set " << set;
        const uint16_t no = CardTableGet().sets[set].records.front().cardNo;
        const struct {
            int kind;
            uint32_t width, height;
        } kinds[] = {{0, 280, 400}, {1, 70, 100}};
        for (const auto& k : kinds) {
            // Asked for and given back within one pass, so no card picture is still held when the
            // next is requested.
            CCardTexture* tex = GlobalGetCardTex(no, 1, k.kind);
            ASSERT_NE(tex, nullptr) << "card " << no << " picture " << k.kind;
            uint32_t w = 0, h = 0;
            tex->GetSize(&w, &h);
            EXPECT_EQ(w, k.width) << "card " << no << " picture " << k.kind;
            EXPECT_EQ(h, k.height) << "card " << no << " picture " << k.kind;
            EXPECT_EQ(GlobalReleaseCardTex(no, 1, k.kind), 0);
        }
    }
    // The card back has the size of picture 0, four times 70 by 100 in each direction.
    ASSERT_NE(g_pCardBackTex, nullptr);
    uint32_t w = 0, h = 0;
    g_pCardBackTex->GetSize(&w, &h);
    EXPECT_EQ(w, 280u);
    EXPECT_EQ(h, 400u);
}

TEST_F(AppTest, CommonFormsAreLoadedGivenTheirIdsAndHidden)
{
    const fs::path sample = fs::path(getenv("ORV_BUILD_DIR")) / "game" / "DAT";
    if (!fs::exists(sample / "yesnowindow.dfd")) GTEST_SKIP() << "no sample data in this build";
    fs::create_directories(root / "DAT");
    for (const auto& e : fs::directory_iterator(sample)) fs::create_symlink(e.path(), root / "DAT" / e.path().filename());
    ASSERT_EQ(AppInitSystem(), 1);
    ASSERT_EQ(AppCreateWindow(), 1);
    ASSERT_EQ(AppInitGame(), 1);
    ASSERT_NE(g_pDesktop, nullptr);
    EXPECT_EQ(g_pDesktop->GetId(), 0);
    EXPECT_STREQ(g_pDesktop->GetFullName(), "_desktop_");
    // AsForm tells a form from other objects with an id, so a number given to the wrong object
    // would fail here.
    for (int id : {240, 316, 320}) {
        CBcbWin* form = g_pDesktop->GetObjByID(id);
        ASSERT_NE(form, nullptr) << id;
        EXPECT_NE(form->AsForm(), nullptr) << id;
        EXPECT_FALSE(form->IsVisible()) << id;
    }
    // An object that got no id keeps -1, so a null answer to a search for -1 shows that none was
    // left out.
    EXPECT_EQ(g_pDesktop->GetObjByID(-1), nullptr) << "every object has its id";
    CBcbWin* label = g_pDesktop->GetObjByID(321);
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->IsVisible() && label->IsDisabled()) << "the balloon was prepared before it was hidden";
    EXPECT_FALSE(g_pDesktop->GetObjByID(330)->IsVisible()) << "its frame panels are hidden";
    AppExit(APPMSG_NORMAL_END);
    EXPECT_EQ(g_pDesktop, nullptr);
    // Read after the exit, so messages from the shutdown are covered as well. A complaint about
    // one of these forms would carry its name.
    std::ifstream log(root / "Lumbrook.log");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("yesnowindow"), std::string::npos) << text;
    EXPECT_EQ(text.find("attension"), std::string::npos) << text;
    EXPECT_EQ(text.find("chrMsg"), std::string::npos) << text;
}

TEST_F(AppTest, BrokenPackHeaderEndsStartUpBeforeAnyWindow)
{
    fs::create_directories(root / "DAT");
    // 13 bytes are one 12-byte entry and one byte over, so the header cannot be a whole number of
    // entries.
    std::ofstream(root / "DAT" / "pack00.hed", std::ios::binary) << "thirteen byte";
    std::ofstream(root / "DAT" / "pack00.dat", std::ios::binary) << "x";
    EXPECT_EQ(AppInitSystem(), 0);
    // The failing start shows the box itself; AppExit has not been called yet.
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0], "ファイルが足りませんでした。");
    EXPECT_EQ(g_hWnd, nullptr);
}

TEST_F(AppTest, ShutdownRunsInItsOrderEvenWhenTheGameNeverStarted)
{
    // System set-up stops at the image packs: no window, display, tasks or
    // sync threads exist when the shutdown runs.
    fs::create_directories(root / "DAT");
    std::ofstream(root / "DAT" / "pack00.hed", std::ios::binary) << "thirteen byte";
    ASSERT_EQ(AppInitSystem(), 0);
    // Drops whatever the failed start recorded, so the list below holds the steps of this one
    // exit.
    g_steps.clear();
    AppExit(APPMSG_NORMAL_END);
    const std::vector<std::string> want = {
        "start-up sounds", "sync threads", "text textures", "tasks", "program-wide resources",
        // StartupReleaseResource
        "music player", "sound manager", "card back texture", "card outline and back images", "fonts",
        "card picture cache",
        // back in AppExit
        "desktop", "texture manager", "display device", "card table and packs", "settings", "end message", "window",
        "log", "tagged memory",
    };
    // Comparing whole vectors catches a step that is missing, added or moved. Steps whose objects
    // were never created still report their names.
    EXPECT_EQ(g_steps, want);
}

TEST_F(AppTest, ExitRunsOnceWhileItsMessageIsShown)
{
    ASSERT_EQ(AppInitSystem(), 1);
    ASSERT_EQ(AppCreateWindow(), 1);
    ASSERT_EQ(AppInitGame(), 1);
    // While the box is open, more requests to end arrive.
    PlatSetMessageBoxHook([](const char* text, const char* caption, int style) {
        RecordBox(text, caption, style);
        WndProc(g_hWnd, WM_CLOSE, 0, 0);
        AppExit(APPMSG_ILLEGAL_OPERATION);
    });
    // Sent straight to the window procedure, not posted, so the whole exit has run when the call
    // returns.
    WndProc(g_hWnd, WM_COMMAND, APP_CMD_QUIT, APPMSG_ILLEGAL_OPERATION);
    // By now g_hWnd is null, and a late close must not start another shutdown.
    WndProc(g_hWnd, WM_CLOSE, 0, 0);
    // One settings step means one pass through the shutdown, although four requests to end were
    // made.
    EXPECT_EQ(std::count(g_steps.begin(), g_steps.end(), "settings"), 1);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0], "不正な処理が発生しました。");
    EXPECT_EQ(g_hWnd, nullptr);
    PlatMsg msg {};
    EXPECT_FALSE(PlatGetMessage(msg)) << "the destroyed window ends the loop";
}

TEST_F(AppTest, SettingsDefaultAndAreWrittenBackAtExit)
{
    // First of three starts: no settings file exists yet, so the defaults 6, 0 and 1 apply.
    ASSERT_EQ(AppInitSystem(), 1);
    EXPECT_EQ(g_dwOptFlags, 6u);
    EXPECT_EQ(g_bTutorialClear, 0);
    EXPECT_EQ(g_nSetting003, 1);
    // Both values differ from their defaults, so finding them after the next start proves that
    // they came from the file.
    g_dwOptFlags = 2;
    g_bTutorialClear = 1;
    AppExit(APPMSG_NORMAL_END);
    const std::string ini = ReadFile(root / "Lumbrook.ini");
    EXPECT_NE(ini.find("[ORV]"), std::string::npos) << ini;
    EXPECT_NE(ini.find("001=2"), std::string::npos) << ini;
    // Key 002 holds g_bTutorialClear, and 003 is written although it was left at its default.
    EXPECT_NE(ini.find("002=1"), std::string::npos) << ini;
    EXPECT_NE(ini.find("003=1"), std::string::npos) << ini;

    ASSERT_EQ(AppInitSystem(), 1);
    EXPECT_EQ(g_dwOptFlags, 2u) << "the next start reads them";
    EXPECT_EQ(g_bTutorialClear, 1);
    AppExit(APPMSG_NORMAL_END);

    // Replaces the whole file. Keys 002 and 003 are now absent and fall back to 0 and 1, while 001
    // is present without digits and gives 0, not its default 6.
    std::ofstream(root / "Lumbrook.ini") << "[ORV]\n001=sound\n";
    ASSERT_EQ(AppInitSystem(), 1);
    EXPECT_EQ(g_dwOptFlags, 0u) << "a value without digits is 0";
    EXPECT_EQ(g_bTutorialClear, 0);
    EXPECT_EQ(g_nSetting003, 1);
}

TEST_F(AppTest, FramesRunOnlyWhileNotPaused)
{
    StartGameCountingFrames();
    if (HasFatalFailure()) return;
    EXPECT_EQ(AppRunLoop(), 0);
    // The command posted in the third pass is taken before a fourth begins.
    EXPECT_EQ(g_nExecs, 3) << "one exec pass per frame, until the quit command is taken";
}

TEST_F(AppTest, NoFrameRunsWhileMinimised)
{
    StartGameCountingFrames();
    if (HasFatalFailure()) return;
    // Posted before the loop starts, so it is handled ahead of the first frame.
    PlatPostMessage(g_hWnd, WM_SIZE, SIZE_MINIMIZED, 0);
    // AppRunLoop blocks this thread, so the close has to come from another. The 100 ms wait gives
    // frames time to run if the pause did not hold.
    std::thread closer([] {
        PlatSleep(100);
        PlatPostMessage(g_hWnd, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(AppRunLoop(), 0);
    // A std::thread destroyed while still joinable ends the process.
    closer.join();
    EXPECT_EQ(g_nExecs, 0);
}

TEST_F(AppTest, EndMessages)
{
    const struct {
        int number;
        const char* text;  // null: no box
    } cases[] = {
        {APPMSG_NORMAL_END, nullptr},
        {APPMSG_DIRECTX_INIT, "DirectX の初期化に失敗しました。"},
        {APPMSG_FILES_MISSING, "ファイルが足りませんでした。"},
        {APPMSG_ILLEGAL_OPERATION, "不正な処理が発生しました。"},
        {6, nullptr},
        {-1, nullptr},
    };
    // No start is needed for these calls. The numbers 6 and -1 have no text and must stay silent,
    // as the normal end does.
    for (const auto& c : cases) {
        g_boxes.clear();
        AppShowMessage(c.number);
        if (c.text) {
            ASSERT_EQ(g_boxes.size(), 1u) << c.number;
            EXPECT_EQ(g_boxes[0], c.text) << c.number;
        } else {
            EXPECT_TRUE(g_boxes.empty()) << c.number;
        }
    }
}

TEST_F(AppTest, PauseFollowsMinimiseAndActivation)
{
    const struct {
        UINT message;
        WPARAM wParam;
        int paused;
    } steps[] = {
        {WM_ACTIVATEAPP, 1, 0}, {WM_SIZE, SIZE_MINIMIZED, 1}, {WM_SIZE, SIZE_RESTORED, 0},
        {WM_ACTIVATEAPP, 0, 1}, {WM_ACTIVATEAPP, 1, 0},       {WM_SIZE, SIZE_MAXHIDE, 1},
    };
    // The rows build on each other: each message meets the pause state left by the one before, so
    // their order is part of the test.
    for (const auto& s : steps) {
        // A null window is enough, since the pause state lies in a global.
        WndProc(nullptr, s.message, s.wParam, 0);
        EXPECT_EQ(g_bAppPause, s.paused) << s.message << " " << s.wParam;
    }
}

TEST_F(AppTest, WheelAndDoubleClickLeaveRequests)
{
    const struct {
        int delta;
        int request;
    } cases[] = {{WHEEL_DELTA, INPUT_WHEELREQ_UP}, {-WHEEL_DELTA, INPUT_WHEELREQ_DOWN}, {0, INPUT_WHEELREQ_NONE}};
    for (const auto& c : cases) {
        // The wheel distance travels in the high word, so -120 arrives as 0xFF88 and must be read
        // as signed. The final 0 follows a downward turn and shows that a new message replaces the
        // old request.
        EXPECT_EQ(WndProc(nullptr, WM_MOUSEWHEEL, MAKEWPARAM(0, c.delta), MAKELPARAM(5, 6)), 0);
        EXPECT_EQ(InputDevGetState()->nWheelReq, c.request) << c.delta;
    }
    EXPECT_EQ(WndProc(nullptr, WM_LBUTTONDBLCLK, 0, 0), 0);
    EXPECT_EQ(InputDevGetState()->bDblClickReq, 1);
}

// The option's name is matched whole and without regard to case, trailing slashes become one, and
// the last /path that has a value wins. A missing, empty or overlong value leaves the executable's
// folder in force.
TEST(AppBasePathTest, PathOptionCases)
{
    const std::string exe = PlatExecutableFolder() + "/";
    // APP_MAX_PATH characters leave no room for the slash and the terminator.
    const std::string tooLong(APP_MAX_PATH, 'x');
    const struct {
        std::vector<const char*> args;
        std::string want;
    } cases[] = {
        {{"orvinta"}, exe},
        {{"orvinta", "/path", "/srv/game"}, "/srv/game/"},
        {{"orvinta", "/PATH", "/srv/game/"}, "/srv/game/"},
        {{"orvinta", "/Path", "/srv/game///"}, "/srv/game/"},
        {{"orvinta", "/path"}, exe},
        {{"orvinta", "/path", "/a", "/path", "/b"}, "/b/"},
        {{"orvinta", "/path", "/a", "/path"}, "/a/"},
        {{"orvinta", "-path", "/a"}, exe},
        {{"orvinta", "/pathx", "/a"}, exe},
        {{"orvinta", "/path", "/"}, "/"},
        {{"orvinta", "/path", ""}, exe},
        {{"orvinta", "/path", tooLong.c_str()}, exe},
        {{"orvinta", "/path", "rel/dir"}, "rel/dir/"},
    };
    for (const auto& c : cases) {
        // Each call starts afresh: the fifth case expects the executable's folder although the
        // fourth has just set another.
        AppSetBasePath(int(c.args.size()), c.args.data());
        EXPECT_EQ(std::string(g_szBasePath), c.want) << c.args.size() << " " << c.args.back();
        // The resolver keeps the folder without its final slash, except for the root, which is
        // nothing but a slash.
        EXPECT_EQ(PlatGetProgramFolder() + (c.want == "/" ? "" : "/"), c.want) << "the resolver is told";
    }
}

TEST_F(AppTest, TheBoardSpeedIsTheSavedOneAndSavesWriteTheBoards)
{
    ASSERT_EQ(AppInitSystem(), 1);  // a first start writes a new save file
    DeckSetSpeed(4.0f);
    ASSERT_EQ(GlobalSaveOption(), 1);
    AppExit(APPMSG_NORMAL_END);
    // Overwrites the value in memory, so the 4.0 found after the next start can only come from the
    // save file.
    DeckSetSpeed(1.0f);
    ASSERT_EQ(AppInitSystem(), 1);
    EXPECT_FLOAT_EQ(DeckGetSpeed(), 4.0f);
}

TEST_F(AppTest, TheMessageWindowTaskIsResidentFromStartToShutdown)
{
    ASSERT_EQ(AppInitSystem(), 1);
    ASSERT_EQ(AppCreateWindow(), 1);
    ASSERT_EQ(AppInitGame(), 1);
    const TASKNODE* form = TaskScan(FORM_TASK_ID);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->desc.priority, FORM_TASK_PRIORITY);
    // Creates the guide bar, so that the exit below has one to remove.
    FormSetGuide(4);
    EXPECT_NE(g_FormGuide, nullptr);
    AppExit(APPMSG_NORMAL_END);
    EXPECT_EQ(TaskScan(FORM_TASK_ID), nullptr);
    EXPECT_EQ(g_FormGuide, nullptr) << "the release removes the guide bar too";
    FormSetGuide(0);  // the board's release may still call it at shutdown
}
