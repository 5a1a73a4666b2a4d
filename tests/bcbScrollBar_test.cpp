// The scroll bar on screen: a bar loaded from form text with pictures of
// chosen sizes, pressed and dragged through the input hook frame by frame,
// its queued records read back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BcbDfmScrollBar.h"
#include "bcbDrawObj.h"
#include "display_fixture.h"
#include "form_fixture.h"
#include "frame_stepper.h"

namespace {

// Rail 16 by 32, buttons 16 by 20, cursor ends 16 by 6 and middle 16 by 8.
const struct {
    const char* name;
    // In pixels. The places expected by the tests are worked out from these sizes, so changing one
    // shifts them.
    int w, h;
    uint32_t colour;
} kBarPictures[] = {
    {"sbar_rail.bmp", 16, 32, 0x202840}, {"sbar_dec.bmp", 16, 20, 0x6070a0}, {"sbar_inc.bmp", 16, 20, 0x7080b0},
    {"sbar_cur0.bmp", 16, 6, 0xe9c46a},  {"sbar_cur1.bmp", 16, 8, 0xc0a050}, {"sbar_cur2.bmp", 16, 6, 0xa08040},
};

// Without a kind the Kind line is left out, and the bar then runs from top to bottom, as the 16 by
// 200 tests expect.
std::string BarBody(const char* kind = nullptr)
{
    std::string body = kind ? std::string(" Kind = ") + kind + "\n" : "";
    return body +
           " NameBackGr = 'sbar_rail.bmp'\n NameDecreaseGr = 'sbar_dec.bmp'\n NameIncreaseGr = 'sbar_inc.bmp'\n"
           " NameCursor0 = 'sbar_cur0.bmp'\n NameCursor1 = 'sbar_cur1.bmp'\n NameCursor2 = 'sbar_cur2.bmp'\n";
}

// A test takes a bar from LoadBar, sets its range, moves the pointer with Hold and Release and
// reads the result from the bar or from Places. Frames run only through the stepper, so a change
// shows in Places after the next Step.
class ScrollBarTest : public DisplayTest {
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        forms = std::make_unique<FormFixture>("scrollbar");
        std::vector<PackFixtureEntry> pictures;
        for (const auto& p : kBarPictures)
            pictures.push_back({p.name, MakePicture(p.w, p.h, 32, [&p](int, int) { return p.colour; })});
        forms->UsePictures(pictures);
        stepper = std::make_unique<FrameStepper>();
        forms->RunDesktopTask();
    }
    void TearDown() override
    {
        // Reset by hand because members are destroyed only after TearDown returns, which would be
        // after the display is torn down. The stepper, made last, goes first.
        stepper.reset();
        forms.reset();
        DisplayTest::TearDown();
    }
    // A form over the screen with one bar at (100, 50); drawn once, so its
    // pictures are loaded.
    CBcbScrollBarDraw* LoadBar(int w, int h, const char* kind = nullptr)
    {
        CBcbForm* form = forms->Load(
            "bar", DfmObject("Form_bar", "TForm", 0, 0, 800, 600, " Position = poDesigned\n",
                             DfmObject("BAR_test", "TGrScrollBar", 100, 50, w, h, BarBody(kind))));
        if (!form) return nullptr;
        // Null as well when the object found is not a scroll bar, so tests check the result before
        // using it.
        auto* bar = dynamic_cast<CBcbScrollBarDraw*>(forms->Obj("Form_bar_BAR_test"));
        stepper->Step(2);
        return bar;
    }
    // The sprite records of the last frame, as (x, y).
    std::vector<std::pair<int, int>> Places() const
    {
        // Kept in the order queued, in screen coordinates; tests pick out a piece by its index.
        std::vector<std::pair<int, int>> out;
        for (const DrawRecord& r : RecordsOfKind(stepper->Records(), DRAWCMD_SPRITE))
            out.push_back({r.sprite.x, r.sprite.y});
        return out;
    }
    void Hold(int x, int y, int frames)
    {
        // The button stays down when this returns, so further PointAt and Step calls continue the
        // same press until Release.
        stepper->PointAt(x, y);
        stepper->Input().physicalLeft = true;
        stepper->Step(frames);
    }
    void Release()
    {
        stepper->Input().physicalLeft = false;
        // Gives the bar a frame with the button up, so that the next Hold counts as a new press.
        stepper->Step();
    }
    std::unique_ptr<FormFixture> forms;
    std::unique_ptr<FrameStepper> stepper;
};

}  // namespace

TEST_F(ScrollBarTest, PositionsOutsideTheValidRangeAreRefused)
{
    CBcbScrollBarDraw* bar = LoadBar(16, 200);
    ASSERT_NE(bar, nullptr);
    struct Case {
        // The last valid position is max - page + 1: with 10 and 3 that is 8, so 9 is refused, and
        // a page of 1 allows 10. A refused value leaves the old position and is not clamped, as 4
        // staying 4 after -1 shows.
        int max, page, from, to, want;
    } cases[] = {
        {10, 3, 0, 8, 8},   {10, 3, 0, 9, 0},  {10, 3, 0, 11, 0}, {10, 3, 4, -1, 4}, {10, 3, 8, 0, 0},
        {1, 3, 0, 1, 0},    {1, 3, 0, 0, 0},   {10, 1, 0, 10, 10},
    };
    for (const Case& c : cases) {
        bar->m_iPage = c.page;
        bar->SetMax(c.max);
        // Written directly so that the starting value does not pass through the check under test.
        bar->m_iPos = c.from;
        bar->SetPos(c.to);
        EXPECT_EQ(bar->m_iPos, c.want) << "max " << c.max << " page " << c.page << " from " << c.from << " to " << c.to;
    }
    bar->m_iPage = 3;
    bar->SetMax(1);
    EXPECT_EQ(bar->GetNotch(nullptr), 0.0) << "fewer positions than a page";

    bar->SetMax(10);
    bar->m_iPos = 8;
    bar->SetMax(-5);
    EXPECT_EQ(bar->GetMax(), 10) << "a maximum below the minimum keeps the old one";
    EXPECT_EQ(bar->m_iPos, 8);
    // 6 - 3 + 1 = 4, so the 8 left from before is out of range.
    bar->SetMax(6);
    EXPECT_EQ(bar->m_iPos, 4) << "a lower maximum pulls the position back to its last valid one";
}

TEST_F(ScrollBarTest, A16By200BarQueuesItsRailButtonsAndCursorInOrder)
{
    CBcbScrollBarDraw* bar = LoadBar(16, 200);
    ASSERT_NE(bar, nullptr);
    bar->SetMax(10);
    // The new maximum changes the cursor's length, and a frame has to run before the records show
    // it. 160 x 3 / 11 = 43.6, cut to 43; the remaining 117 pixels over 8 steps give a notch of
    // 14.625.
    stepper->Step();
    // Track 20..180 (160 pixels); 11 positions, 3 a page: cursor 43 long.
    const std::vector<std::pair<int, int>> atTop = {
        {100, 50},  {100, 82},  {100, 114}, {100, 146}, {100, 178}, {100, 210}, {100, 218},  // rail, last flush
        {100, 230}, {100, 50},                                                               // increase, decrease
        {100, 70},  {100, 76},  {100, 84},  {100, 92},  {100, 99},  {100, 107},              // cursor 70..113
    };
    EXPECT_EQ(Places(), atTop);

    bar->SetPos(8);
    stepper->Step();
    const std::vector<std::pair<int, int>> places = Places();
    ASSERT_EQ(places.size(), atTop.size());
    EXPECT_EQ(places[9].second, 50 + 20 + 117) << "near end at trunc(8 x 14.625)";
    EXPECT_EQ(places.back().second + 6, 50 + 180) << "at the last position the cursor meets the track's end";
}

TEST_F(ScrollBarTest, HeldButtonsRepeatAfterTheirDelayAndTheRailPages)
{
    CBcbScrollBarDraw* bar = LoadBar(16, 200);
    ASSERT_NE(bar, nullptr);
    bar->SetMax(10);
    // One step on the press and five on frames 21 to 25 make 6, still short of the last position,
    // 8, so the limit cannot hide a wrong count.
    Hold(105, 240, 25);
    EXPECT_EQ(bar->m_iPos, 6) << "the press, then frames 21 to 25";
    Release();

    bar->SetPos(2);
    Hold(105, 55, 1);
    EXPECT_EQ(bar->m_iPos, 1) << "the decrease button";
    Release();
    // Above the cursor on the rail: a page back from 1 would be -2.
    RECT cursor;
    ASSERT_TRUE(bar->GetCursorRect(&cursor));
    // The rectangle is relative to the bar, hence the added 50. At position 1 the cursor starts at
    // 20 + trunc(14.625) = 34, and one pixel above it is still rail below the decrease button.
    Hold(105, 50 + cursor.top - 1, 1);
    EXPECT_EQ(bar->m_iPos, 1);
    Release();
    Hold(105, 55, 1);
    Release();
    EXPECT_EQ(bar->m_iPos, 0);

    Hold(105, 50 + 170, 1);
    EXPECT_EQ(bar->m_iPos, 3) << "a page down from the rail below the cursor";
    // Frames 2 to 19 of the press; the two after them are frames 20 and 21. At position 3 the
    // cursor covers 63 to 106, so 170 is still rail below it and the repeat pages again.
    stepper->Step(18);
    EXPECT_EQ(bar->m_iPos, 3) << "waiting";
    stepper->Step(2);
    EXPECT_EQ(bar->m_iPos, 6) << "the 21st frame steps again";
    Release();
}

TEST_F(ScrollBarTest, ADragPastEitherEndStopsAtThatEnd)
{
    CBcbScrollBarDraw* bar = LoadBar(16, 200);
    ASSERT_NE(bar, nullptr);
    bar->SetMax(10);
    // Grab the cursor (70..113 on screen) 20 pixels below its top.
    Hold(105, 90, 1);
    EXPECT_EQ(bar->m_iPos, 0) << "the first frame only grabs";
    // The button is still down from Hold. Less the 20 of the button and the 20 of the grab, 175
    // asks for an offset of 135, or 9 notches, which has to end at 8.
    stepper->PointAt(105, 50 + 175);
    stepper->Step();
    EXPECT_EQ(bar->m_iPos, 8) << "near the increase button: the last position, not one short";
    stepper->PointAt(105, 50 + 25);
    stepper->Step();
    EXPECT_EQ(bar->m_iPos, 0) << "near the decrease button: the first position";
    // Bar top, decrease button, grab distance, then 59 pixels of travel. Position 4 begins at 4 x
    // 14.625 = 58.5, so 58 would still give 3.
    stepper->PointAt(105, 50 + 20 + 20 + 59);
    stepper->Step();
    EXPECT_EQ(bar->m_iPos, 4) << "trunc(59 / 14.625)";
    Release();
    stepper->PointAt(105, 50 + 175);
    stepper->Step();
    EXPECT_EQ(bar->m_iPos, 4) << "a released drag moves nothing";
}

TEST_F(ScrollBarTest, ALengthenedBarDrawsAndHitsToItsNewEnd)
{
    CBcbScrollBarDraw* bar = LoadBar(16, 200);
    ASSERT_NE(bar, nullptr);
    bar->SetMax(10);
    // Taken before the bar grows: 200 pixels need 7 rail pieces of 32, while 400 need 13.
    const size_t rails = bar->GetRailRecords().size();
    bar->SetWindowPos(100, 50, 16, 400);
    stepper->Step();
    const std::vector<std::pair<int, int>> places = Places();
    // Rail pieces every 32 pixels from 50 to 402, the last flush at 418.
    ASSERT_GE(places.size(), 14u);
    EXPECT_GT(13u, rails) << "more pieces than the first draw made";
    EXPECT_EQ(places[11], std::make_pair(100, 402));
    EXPECT_EQ(places[12], std::make_pair(100, 418));
    EXPECT_EQ(places[13], std::make_pair(100, 430)) << "the increase button at the new end";

    // 440 lies inside the button's new place, 430 to 450, and far below the old end at 250.
    Hold(105, 440, 1);
    Release();
    EXPECT_EQ(bar->m_iPos, 1) << "and it is hit there";
}

TEST_F(ScrollBarTest, AHorizontalBarLaysItsPiecesAlongX)
{
    CBcbScrollBarDraw* bar = LoadBar(200, 16, "sbHorizontal");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetKind(), BCBBAR_KIND_HORIZONTAL);
    bar->SetMax(10);
    stepper->Step();
    const std::vector<std::pair<int, int>> places = Places();
    ASSERT_FALSE(places.empty());
    // Rail pieces 16 wide: 13 of them, the last flush at 284; the increase
    // button (16 by 20) stands on the bar's bottom edge.
    for (size_t i = 0; i < places.size(); ++i)
        if (i != 13) {
            // Index 13 is the increase button, 20 high on a bar of 16; standing on the bottom edge
            // it starts above 50, at 50 + 16 - 20 = 46.
            EXPECT_EQ(places[i].second, 50) << i;
        }
    EXPECT_EQ(places[0].first, 100);
    // Twelve pieces of 16 reach only x 292, so a thirteenth is set back from the bar's end: 300 -
    // 16 = 284.
    EXPECT_EQ(places[12].first, 284);
    EXPECT_EQ(places[13].first, 284) << "the increase button 16 wide at the right end";
    Hold(290, 55, 1);
    Release();
    EXPECT_EQ(bar->m_iPos, 1);
}
