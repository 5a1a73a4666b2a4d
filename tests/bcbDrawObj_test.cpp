// The controls on screen: forms given as text, pictures of chosen sizes, the
// desktop run as a screen runs it, frames stepped with scripted input, and
// the queued draw records read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "BcbDfmDesktop.h"
#include "EvScript.h"
#include "bcbDrawObj.h"
#include "display_fixture.h"
#include "drawText.h"
#include "form_fixture.h"
#include "frame_stepper.h"
#include "input.h"
#include "pack.h"
#include "texMng.h"
#include "texture.h"

namespace {

// Builds one object block of form text. Own properties come first, nested objects after them, then
// "end". Both body and children are pasted in as they stand, so each must finish with its own
// newline; otherwise the next "object" or "end" would run on from the last property. Positions are
// relative to the parent: a control at Left 40 in a form at Left 100 is drawn at x 140.
std::string Obj(const std::string& name, const char* cls, int l, int t, int w, int h, const std::string& body = "",
                const std::string& children = "")
{
    return "object " + name + ": " + cls + "\n Left = " + std::to_string(l) + "\n Top = " + std::to_string(t) +
           "\n Width = " + std::to_string(w) + "\n Height = " + std::to_string(h) + "\n" + body + children + "end\n";
}

// Panel with one picture, 32 by 32 by default. Passing children nests controls inside the panel,
// which is how a test puts a button under a panel that fails to load.
std::string Pnl(const std::string& name, int l, int t, int w, int h, const char* pic = "p.bmp",
                const std::string& children = "")
{
    return Obj(name, "TGrPanel", l, t, w, h, std::string(" NameGr = '") + pic + "'\n", children);
}

// Button with b0.bmp at rest and b1.bmp when lit or checked, so picture index 0 or 1 maps straight
// to one of the two textures. Extra property lines go in through more and need their own newline.
std::string Btn(const std::string& name, int l, int t, int w, int h, const std::string& more = "")
{
    return Obj(name, "TGrSButton", l, t, w, h, " NameNormalGr = 'b0.bmp'\n NameActiveGr = 'b1.bmp'\n" + more);
}

// The designed position is asked for so that Left and Top decide where the form stands; the tests
// compute absolute screen coordinates from them.
std::string Form(const std::string& name, int l, int t, int w, int h, const std::string& children)
{
    return Obj(name, "TForm", l, t, w, h, " Position = poDesigned\n", children);
}

// The pictures that exist for these tests. The first letter of a name also decides its size in
// SetUp, so a new entry beginning with b, n or a takes on that group's size. A name left out of
// this list, such as nope.bmp, serves as a missing picture.
const char* const kPictureNames[] = {"p.bmp",   "b0.bmp",  "b1.bmp",  "n_0.bmp", "n_1.bmp", "n_2.bmp",
                                     "n_3.bmp", "n_4.bmp", "n_5.bmp", "n_6.bmp", "n_7.bmp", "n_8.bmp",
                                     "n_9.bmp", "an00.bmp", "an01.bmp", "an02.bmp", "q.bmp"};

// Gives each test a display, a form fixture holding the pictures above, and a stepper that runs
// frames one at a time. Tests load form text, step, then look up the queued draw records by the
// address of the record a control owns.
class FormScreenTest : public DisplayTest {
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        forms = std::make_unique<FormFixture>("formscreen");
        std::vector<PackFixtureEntry> pictures;
        for (const char* name : kPictureNames) {
            const std::string n = name;
            int w = 32, h = 32;
            // Sizes are chosen so that expected positions are easy to work out: buttons 20 by 10,
            // digits 8 by 12, animation frames 10 by 10, and 32 by 32 for the rest.
            if (n[0] == 'b') w = 20, h = 10;
            if (n[0] == 'n') w = 8, h = 12;
            if (n[0] == 'a') w = h = 10;
            // One flat colour per picture, cut to 24 bits from a hash of its name. The tests tell
            // pictures apart by texture pointer, so nothing depends on the colour's value.
            const uint32_t colour = uint32_t(std::hash<std::string> {}(n) & 0xFFFFFF);
            pictures.push_back({n, MakePicture(w, h, 32, [colour](int, int) { return colour; })});
        }
        forms->UsePictures(pictures);
        stepper = std::make_unique<FrameStepper>();
        // Started last, once the pictures are in place and the stepper exists to drive the frames.
        forms->RunDesktopTask();
    }
    void TearDown() override
    {
        // Taken down in the reverse of SetUp: the stepper first, then the forms, and the display
        // underneath them last.
        stepper.reset();
        forms.reset();
        DisplayTest::TearDown();
    }

    // The sprite records of the last frame that came from one control's records.
    std::vector<DrawRecord> From(const void* first, size_t count = 1) const
    {
        std::vector<DrawRecord> out;
        for (const DrawRecord& r : stepper->Records()) {
            const auto* p = static_cast<const char*>(r.source);
            const auto* b = static_cast<const char*>(first);
            // A record belongs to the control if its source address lies in the half-open range of
            // count SPRITEDRAW entries starting at first. The comparison is by address, so it
            // holds only while the control's records stay where they were when the frame was
            // queued.
            if (r.kind == DRAWCMD_SPRITE && p >= b && p < b + count * sizeof(SPRITEDRAW)) out.push_back(r);
        }
        return out;
    }
    // Takes the full name, form name and control name joined by an underscore, and the control
    // must be a panel because the cast is unchecked. A panel without tiles has no first record to
    // match against, so it answers with an empty list directly.
    std::vector<DrawRecord> TilesOf(const char* full) const
    {
        auto* p = static_cast<CBcbGrPanelDraw*>(forms->Obj(full));
        return p->GetTiles().empty() ? std::vector<DrawRecord> {} : From(p->GetTiles().data(), p->GetTiles().size());
    }
    // Gives -1 for a name that is not found, so that a mistyped picture cannot pass a check for
    // zero references.
    static int Refs(const char* picture)
    {
        int pack = 0;
        const int ix = ResIxFind(picture, &pack);
        return ix < 0 ? -1 : g_pTexMng->GetRefs(ix, pack);
    }
    // The reference taken to get the pointer is given back at once, so that asking does not
    // disturb the counts Refs reports. The result is for comparing with a record's texture, not
    // for holding on to. The name must be a known picture, as the index is not checked here.
    static CTexture* Tex(const char* picture)
    {
        int pack = 0;
        const int ix = ResIxFind(picture, &pack);
        CTexture* t = g_pTexMng->GetTexture(ix, pack);
        g_pTexMng->ReleaseTexture(ix, pack);
        return t;
    }
    std::string LogText() const
    {
        const std::vector<uint8_t> b = ReadBytes(forms->Dir() + "/Lumbrook.log");
        return std::string(b.begin(), b.end());
    }
    static size_t Count(const std::string& text, const std::string& what)
    {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }

    // Declared before the stepper, so that if members are destroyed without TearDown the stepper
    // still goes first.
    std::unique_ptr<FormFixture> forms;
    std::unique_ptr<FrameStepper> stepper;
};

}  // namespace

// Tiles are whole 32 by 32 pictures, and the last one in a row or column is pulled back to end at
// the panel's edge. PNL_wide spans x 140 to 188, so its second tile starts at 188 - 32 = 156,
// overlapping the first. PNL_small is 20 by 20 at (200, 50), so its one tile starts at 200 + 20 -
// 32 = 188 and 50 + 20 - 32 = 38, outside the panel. PNL_huge would need 17 * 16 = 272 tiles and
// stops at the cap.
TEST_F(FormScreenTest, PanelsTileTheirAreaAsTheImageFits)
{
    ASSERT_NE(forms->Load("t", Form("T", 100, 50, 700, 550,
                                    Pnl("PNL_tall", 0, 0, 32, 64) + Pnl("PNL_wide", 40, 0, 48, 32) +
                                        Pnl("PNL_small", 100, 0, 20, 20) + Pnl("PNL_zero", 140, 0, 0, 20) +
                                        Pnl("PNL_huge", 0, 0, 32 * 17, 32 * 16))),
              nullptr);
    // Two frames, because a control loads its picture in its first frame and is drawn from the
    // next one on.
    stepper->Step(2);
    struct Case {
        const char* panel;
        std::vector<std::pair<int, int>> at;  // top-left corners, absolute
    } cases[] = {
        {"T_PNL_tall", {{100, 50}, {100, 82}}},
        {"T_PNL_wide", {{140, 50}, {156, 50}}},
        {"T_PNL_small", {{188, 38}}},
        {"T_PNL_zero", {}},
    };
    for (const Case& c : cases) {
        const std::vector<DrawRecord> tiles = TilesOf(c.panel);
        ASSERT_EQ(tiles.size(), c.at.size()) << c.panel;
        for (size_t i = 0; i < tiles.size(); ++i) {
            EXPECT_EQ(tiles[i].sprite.x, c.at[i].first) << c.panel << " " << i;
            EXPECT_EQ(tiles[i].sprite.y, c.at[i].second) << c.panel << " " << i;
            EXPECT_EQ(tiles[i].sprite.rcSize.right, 32) << "tiles are never clipped";
            EXPECT_EQ(tiles[i].sprite.priority, 690);
        }
    }
    EXPECT_EQ(TilesOf("T_PNL_huge").size(), size_t(BCBDRAW_TILE_MAX));
    // More frames with the oversized panel still in place show that its message is written once
    // and not once a frame.
    stepper->Step(3);
    EXPECT_EQ(Count(LogText(), "T_PNL_huge"), 1u) << LogText();

    auto* zero = static_cast<CBcbGrPanelDraw*>(forms->Obj("T_PNL_zero"));
    // Set while the panel has no area and so no tiles. The tile made after the resize must pick
    // the value up from the panel itself.
    zero->SetAlpha(0.5f);
    zero->SetWindowPos(140, 0, 32, 32);
    stepper->Step();
    const std::vector<DrawRecord> now = TilesOf("T_PNL_zero");
    ASSERT_EQ(now.size(), 1u) << "drawn again once it has an area";
    EXPECT_FLOAT_EQ(now[0].sprite.alpha, 0.5f);
    EXPECT_TRUE(now[0].sprite.flags & SPRFLAG_ALPHA);
}

TEST_F(FormScreenTest, AlphaStaysInRangeAndSurvivesRetiling)
{
    ASSERT_NE(forms->Load("t", Form("T", 0, 0, 400, 300, Pnl("PNL_a", 0, 0, 64, 32))), nullptr);
    auto* p = static_cast<CBcbGrPanelDraw*>(forms->Obj("T_PNL_a"));
    struct Case {
        float set, get;
        // The rows build on one another. 1.5 is cut to 1.0, which also drops the alpha flag; -0.1
        // is refused and leaves the 0.25 of the row before. The first row is set before any frame
        // has run, so the tiles are first built with it.
        bool flag;
    } cases[] = {{0.5f, 0.5f, true}, {1.5f, 1.0f, false}, {0.25f, 0.25f, true}, {-0.1f, 0.25f, true}};
    for (const Case& c : cases) {
        p->SetAlpha(c.set);
        EXPECT_FLOAT_EQ(p->GetAlpha(), c.get) << c.set;
        stepper->Step(2);
        for (const DrawRecord& r : TilesOf("T_PNL_a")) {
            EXPECT_FLOAT_EQ(r.sprite.alpha, c.get) << c.set;
            EXPECT_EQ((r.sprite.flags & SPRFLAG_ALPHA) != 0, c.flag) << c.set;
        }
    }
}

// Three controls that draw nothing stand ahead of PNL_after in the same form, and a modal form
// comes after that. If a failure stopped the walk over the controls, the later panel or the modal
// button would vanish from the records.
TEST_F(FormScreenTest, AFailingControlIsLeftOutAndTheRestDrawsLoggedOnce)
{
    ASSERT_NE(forms->Load("m", Form("M", 0, 0, 400, 300,
                                    Pnl("PNL_missing", 0, 0, 32, 32, "nope.bmp", Btn("BTN_inside", 0, 0, 20, 10)) +
                                        Obj("NUM_zero", "TGrNum", 40, 0, 40, 12, " Digit = 0\n Bmp0 = 'n_0.bmp'\n") +
                                        Obj("ANM_untimed", "TGrAnim", 90, 0, 10, 10,
                                            " NameGr = 'an00.bmp'\n GrCount = 3\n") +
                                        Pnl("PNL_after", 120, 0, 32, 32))),
              nullptr);
    ASSERT_NE(forms->Load("n", Form("N", 0, 100, 400, 100, Btn("BTN_modal", 0, 0, 20, 10))), nullptr);
    ASSERT_EQ(g_pDesktop->SetModalForm(forms->Obj("N_N")->AsForm()), 1);
    for (int frame = 1; frame <= 10; ++frame) {
        stepper->Step();
        // The first frame is the loading frame, so drawing is checked from the second.
        if (frame < 2) continue;
        EXPECT_EQ(TilesOf("M_PNL_after").size(), 1u) << "frame " << frame;
        EXPECT_EQ(From(&static_cast<CBcbGrSButtonDraw*>(forms->Obj("N_BTN_modal"))->GetRecord()).size(), 1u)
            << "the modal box after it, frame " << frame;
        // This button's own pictures exist; it stays out because the panel holding it could not
        // load.
        EXPECT_TRUE(From(&static_cast<CBcbGrSButtonDraw*>(forms->Obj("M_BTN_inside"))->GetRecord()).empty());
    }
    const std::string log = LogText();
    // Ten frames have run, so a count of one proves the failing control is not reported again each
    // frame.
    EXPECT_EQ(Count(log, "[M_PNL_missing]"), 1u) << log;
    EXPECT_NE(log.find("!GetTexture"), std::string::npos) << log;
    EXPECT_EQ(Count(log, "[M_ANM_untimed]"), 1u) << log;
    EXPECT_NE(log.find("anim timing not set"), std::string::npos) << log;
    EXPECT_EQ(Count(log, "M_NUM_zero"), 0u) << "no digits is nothing wrong";
}

// Bmp0 names the picture for digit 0 and the others follow by digit. With three digits, 7 is
// padded to 0, 0, 7, while 1234 loses its leading 1 and shows 2, 3, 4. Each digit sits one picture
// width, 8, to the right of the last.
TEST_F(FormScreenTest, NumbersShowTheirLowDigitsLeftToRight)
{
    ASSERT_NE(forms->Load("n", Form("N", 0, 0, 400, 300,
                                    Obj("NUM_a", "TGrNum", 10, 20, 40, 12, " Digit = 3\n Bmp0 = 'n_0.bmp'\n"))),
              nullptr);
    auto* num = static_cast<CBcbGrNumDraw*>(forms->Obj("N_NUM_a"));
    struct Case {
        int number;
        std::vector<const char*> digits;
    } cases[] = {{7, {"n_0.bmp", "n_0.bmp", "n_7.bmp"}}, {1234, {"n_2.bmp", "n_3.bmp", "n_4.bmp"}}};
    stepper->Step();
    for (const Case& c : cases) {
        ASSERT_EQ(num->SetDspNum(c.number), 1);
        stepper->Step();
        std::vector<DrawRecord> shown;
        // The number is the form's one control and its top is 20, so the y value is enough to pick
        // out its digits.
        for (const DrawRecord& r : stepper->Records())
            if (r.kind == DRAWCMD_SPRITE && r.sprite.y == 20) shown.push_back(r);
        ASSERT_EQ(shown.size(), c.digits.size()) << c.number;
        for (size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].sprite.pTexture, Tex(c.digits[i])) << c.number << " position " << i;
            EXPECT_EQ(shown[i].sprite.x, 10 + 8 * int(i));
        }
    }
    // A refused digit count returns 0 and leaves the previous one, here 3, in force.
    EXPECT_EQ(num->SetDigit(6), 0);
    EXPECT_EQ(num->SetDigit(-1), 0);
    EXPECT_EQ(num->GetDigit(), 3);
}

TEST_F(FormScreenTest, ButtonsShowTheirStateAndLightOnlyOnTheLiveForm)
{
    ASSERT_NE(forms->Load("a", Form("A", 0, 0, 400, 100,
                                    Btn("BTN_plain", 10, 10, 20, 10) + Btn("BTN_off", 40, 10, 20, 10) +
                                        Btn("BTN_radio", 70, 10, 20, 10, " GroupIx = 1\n"))),
              nullptr);
    ASSERT_NE(forms->Load("m", Form("M", 0, 300, 400, 100, Btn("BTN_m", 10, 10, 20, 10))), nullptr);
    // A_BTN_off is the button under (45, 15) in the table below.
    forms->Obj("A_BTN_off")->Enable(false);
    auto* plain = static_cast<CBcbGrSButtonDraw*>(forms->Obj("A_BTN_plain"));
    auto* radio = static_cast<CBcbGrSButtonDraw*>(forms->Obj("A_BTN_radio"));
    auto shownTex = [&](CBcbGrSButtonDraw* b) {
        const std::vector<DrawRecord> r = From(&b->GetRecord());
        return r.empty() ? nullptr : r[0].sprite.pTexture;
    };
    // A point between the two forms: A ends at y 100 and M begins at y 300, so nothing is hovered.
    stepper->PointAt(300, 200);
    stepper->Step(2);
    EXPECT_EQ(shownTex(plain), Tex("b0.bmp")) << "at rest";
    struct Case {
        int x, y;
        bool modal;
        const char* lit;  // the plain button lit, or null
        int cursor;
    } cases[] = {
        {15, 15, false, "A_BTN_plain", 1},
        {45, 15, false, nullptr, 0},  // disabled: not hit, keeps its picture
        {75, 15, false, nullptr, 1},  // a radio button shows its check, not the hover
        {15, 15, true, nullptr, 0},   // behind the modal form
        {15, 315, true, "M_BTN_m", 1},
    };
    for (const Case& c : cases) {
        // Starts each row without a modal form, so the previous row's choice cannot carry over. In
        // the first row there is none to clear and null is passed.
        g_pDesktop->ClearModalForm(g_pDesktop->GetModalForm());
        if (c.modal) g_pDesktop->SetModalForm(forms->Obj("M_M")->AsForm());
        stepper->PointAt(c.x, c.y);
        stepper->Step(2);
        for (const char* name : {"A_BTN_plain", "M_BTN_m"}) {
            auto* b = static_cast<CBcbGrSButtonDraw*>(forms->Obj(name));
            const bool lit = c.lit && strcmp(c.lit, name) == 0;
            EXPECT_EQ(b->GetGrIx(), lit ? 1 : 0) << name << " at " << c.x << "," << c.y;
            EXPECT_EQ(shownTex(b), Tex(lit ? "b1.bmp" : "b0.bmp")) << name << " at " << c.x << "," << c.y;
        }
        // The cursor and the lighting are separate results: over the radio button the cursor
        // changes although its picture does not.
        EXPECT_EQ(InputDevGetState()->nCursor, c.cursor) << c.x << "," << c.y;
        EXPECT_EQ(radio->GetGrIx(), 0);
    }
    g_pDesktop->ClearModalForm(g_pDesktop->GetModalForm());
    radio->SetCheck(true);
    stepper->Step();
    EXPECT_EQ(shownTex(radio), Tex("b1.bmp")) << "a checked button shows its second picture";
    // A button has two pictures, so index 2 is refused.
    EXPECT_EQ(plain->SetGrIx(2), 0);
}

// Follows the events of a frame from two sources, the dispatch to the object under the pointer and
// the lighting pass that runs for each visible form. The counts below add the two up, so adding or
// hiding a form changes them.
TEST_F(FormScreenTest, TheDispatchFollowsTheClassAndTheCapture)
{
    ASSERT_NE(forms->Load("d", Form("D", 0, 0, 400, 300,
                                    Btn("BTN_a", 10, 10, 20, 10) +
                                        Obj("DRG", "TGrDragPanel", 100, 100, 40, 40, " NameGr = 'p.bmp'\n"))),
              nullptr);
    ASSERT_NE(forms->Load("e", Form("E", 500, 0, 200, 100, Btn("BTN_e", 0, 0, 20, 10))), nullptr);
    ASSERT_NE(forms->Load("f", Form("F", 500, 200, 200, 100, Btn("BTN_f", 0, 0, 20, 10))), nullptr);
    stepper->PointAt(15, 15);
    stepper->Step();
    // Discards the events recorded so far, so the next count covers one frame alone.
    forms->Take();
    stepper->Step();
    EXPECT_EQ(forms->Senders(BCBMSG_MOUSERIDE).size(), 4u) << "once from the dispatch, once for each of 3 forms";
    forms->Obj("F_F")->Show(false);
    forms->Take();
    stepper->Step();
    EXPECT_EQ(forms->Senders(BCBMSG_MOUSERIDE).size(), 3u);

    forms->Take();
    stepper->Input().physicalLeft = true;
    // The button is held down for five frames and still gives a single click; a drag panel in the
    // same position reports on every frame.
    stepper->Step(5);
    EXPECT_EQ(forms->Senders(BCBMSG_LCLICK), std::vector<std::string> {"D_BTN_a"}) << "a button once per press";
    stepper->Input().physicalLeft = false;
    stepper->Step();

    forms->Take();
    stepper->PointAt(110, 110);
    stepper->Step();
    stepper->Input().physicalLeft = true;
    stepper->Step();  // the dispatch takes hold; the lighting of the 2 visible forms reports drags
    EXPECT_EQ(g_pDesktop->GetCaptureID(), FormFixture::Id("D_DRG"));
    EXPECT_EQ(forms->Senders(BCBMSG_DRAG).size(), 2u);
    stepper->Step(2);
    // Nothing was taken since the press, so this is a running total: 2 from the first frame plus 3
    // in each of the next two, 2 + 3 * 2 = 8.
    EXPECT_EQ(forms->Senders(BCBMSG_DRAG).size(), 8u) << "then 3 a frame: the dispatch and the lighting";
    // Moves onto BTN_a with the button still down. The capture keeps sending drags to the panel,
    // and the button under the pointer gets neither hover nor click.
    stepper->PointAt(15, 15);
    forms->Take();
    stepper->Step();
    EXPECT_EQ(forms->Senders(BCBMSG_DRAG).size(), 3u) << "the capture holds off the panel";
    EXPECT_TRUE(forms->Senders(BCBMSG_LCLICK).empty());
    EXPECT_TRUE(forms->Senders(BCBMSG_MOUSERIDE).empty()) << "nothing is hit while the capture is held";

    stepper->Input().physicalLeft = false;
    forms->Take();
    stepper->Step();
    EXPECT_EQ(g_pDesktop->GetCaptureID(), -1);
    // Both come from the lighting of the visible forms D and E. The dispatch spends this frame
    // letting go of the capture and would add its own hover from the next frame.
    EXPECT_EQ(forms->Senders(BCBMSG_MOUSERIDE).size(), 2u) << "the release frame's dispatch hits nothing";
    EXPECT_TRUE(forms->Senders(BCBMSG_DRAG).empty());
}

namespace {

// The form a callback takes off the desktop, and how.
int g_nRemoveId = -1;

// Deletes the form while one of its own controls is still inside its event handler, which is the
// hardest moment for it. One code matches each row of the test. The callback is a plain function,
// so the form to delete is passed through the global above.
void RemoveOnEvent(CBcbWin*, int code)
{
    if (code == BCBMSG_LCLICK || code == BCBMSG_ANIM_END || code == BCBMSG_DRAG) DelDFM_Node(g_nRemoveId);
}

}  // namespace

// Before the form goes it is made modal, given the focus and, in the drag row, the capture, so
// that each desktop pointer to it has something to clear. Afterwards those must be empty and every
// picture it used must be back to zero references.
TEST_F(FormScreenTest, AFormRemovedFromItsOwnCallbacksGoesCleanly)
{
    const std::string box = Form("Box", 100, 100, 200, 100,
                                 Btn("BTN_ok", 10, 10, 20, 10) + Pnl("PNL_back", 40, 10, 32, 32) +
                                     Obj("DRG", "TGrDragPanel", 100, 10, 40, 40, " NameGr = 'q.bmp'\n") +
                                     Obj("ANM_a", "TGrAnim", 150, 10, 10, 10,
                                         " NameGr = 'an00.bmp'\n GrCount = 3\n"
                                         " TimingAnim.Strings = (\n '100'\n '100'\n '100')\n"));
    forms->m_pfnOnEvent = RemoveOnEvent;
    struct Case {
        const char* how;
        int x, y;
        bool press;
        bool hideAnim;
    } cases[] = {
        {"click on the modal form's button", 115, 115, true, true},
        {"drag holding the capture", 210, 120, true, true},
        {"animation end", 0, 0, false, false},
    };
    for (const Case& c : cases) {
        CBcbForm* form = forms->Load("box", box);
        ASSERT_NE(form, nullptr) << c.how;
        g_nRemoveId = form->GetId();
        // The animation runs out after 300 ms and its end event would remove the form too, hiding
        // whether the click or the drag did it.
        if (c.hideAnim) forms->Obj("Box_ANM_a")->Show(false);
        ASSERT_EQ(g_pDesktop->SetModalForm(form), 1);
        forms->Obj("Box_BTN_ok")->SetFocus();
        stepper->PointAt(c.x, c.y);
        stepper->Step(2);
        // Shows the pictures really were held, without which the zero counts at the end would
        // prove nothing.
        ASSERT_GT(Refs("b0.bmp"), 0) << c.how;
        stepper->Input().physicalLeft = c.press;
        // At most 30 frames, about a second, which leaves room for the 300 ms animation to finish.
        stepper->StepUntil([] { return g_pDesktop->Child() == nullptr; }, 30);
        stepper->Input().physicalLeft = false;
        // Frames run after the removal too, so a leftover use of the deleted form would have a
        // chance to show.
        stepper->Step(2);
        EXPECT_EQ(g_pDesktop->Child(), nullptr) << c.how;
        EXPECT_EQ(g_pDesktop->GetModalForm(), nullptr) << c.how;
        EXPECT_EQ(g_pDesktop->GetFocusObj(), nullptr) << c.how;
        EXPECT_EQ(g_pDesktop->GetCaptureID(), -1) << c.how;
        for (const char* pic : {"b0.bmp", "b1.bmp", "p.bmp", "q.bmp", "an00.bmp", "an01.bmp", "an02.bmp"})
            EXPECT_EQ(Refs(pic), 0) << pic << " after " << c.how;
    }
}

TEST_F(FormScreenTest, AnimationsPickTheirFrameByTime)
{
    ASSERT_NE(forms->Load("a", Form("A", 0, 0, 400, 300,
                                    Obj("ANM_a", "TGrAnim", 0, 0, 10, 10,
                                        " NameGr = 'an00.bmp'\n GrCount = 3\n"
                                        " TimingAnim.Strings = (\n '100'\n '100'\n '100')\n"))),
              nullptr);
    auto* anim = static_cast<CBcbGrAnimDraw*>(forms->Obj("A_ANM_a"));
    struct Case {
        std::vector<int32_t> intervals, times;
        // Without intervals the three times form a 300 ms cycle and 300 wraps to frame 0. With an
        // interval of 1000, frame 0 is held up to and including 1000, 1001 goes straight to frame
        // 1, and 1100 to frame 2, which lasts through 1299. With two intervals, frame 0 returns at
        // 1000 + 100 + 100 = 1200 and gives way again at 1500.
        std::vector<std::pair<uint32_t, int>> at;  // elapsed, frame
    } cases[] = {
        {{}, {100, 100, 100}, {{0, 0}, {99, 0}, {100, 1}, {199, 1}, {200, 2}, {299, 2}, {300, 0}}},
        {{1000}, {100, 100, 100}, {{0, 0}, {1000, 0}, {1001, 1}, {1099, 1}, {1100, 2}, {1200, 2}, {1299, 2}}},
        {{1000, 500}, {100, 100}, {{1000, 0}, {1001, 1}, {1100, 1}, {1199, 1}, {1200, 0}, {1499, 0}, {1500, 1}, {1699, 1}}},
    };
    for (const Case& c : cases) {
        // Derived to reach the two timing lists, so the frame choice can be tested with chosen
        // elapsed times and without a form, a picture or a clock.
        struct Timed : CBcbGrAnimDraw {
            void Set(const std::vector<int32_t>& i, const std::vector<int32_t>& a)
            {
                m_vInterval = i;
                m_vAnim = a;
            }
        };
        Timed timed;
        timed.Set(c.intervals, c.times);
        for (auto [elapsed, frame] : c.at) EXPECT_EQ(timed.ChooseFrame(elapsed), frame) << elapsed;
    }

    // On screen: frame 0 from the first drawn frame; the end from then on.
    stepper->Step();  // loads and starts the clock
    forms->Take();
    const int32_t frames = 12;  // 400 ms
    std::vector<CTexture*> shown;
    for (int i = 0; i < frames; ++i) {
        stepper->Step();
        const std::vector<DrawRecord> r = RecordsOfKind(stepper->Records(), DRAWCMD_SPRITE);
        shown.push_back(r.empty() ? nullptr : r[0].sprite.pTexture);
    }
    // At 33 1/3 ms a frame, entry i is drawn about (i + 1) * 33 1/3 ms after loading. Entries 0, 3
    // and 6 fall near 33, 133 and 233 ms, well inside the first, second and third 100 ms.
    EXPECT_EQ(shown[0], Tex("an00.bmp"));
    EXPECT_EQ(shown[3], Tex("an01.bmp"));
    EXPECT_EQ(shown[6], Tex("an02.bmp"));
    const size_t ends = forms->Senders(BCBMSG_ANIM_END).size();
    // 33 1/3 ms a frame: from the frame at 333 ms on, and perhaps the one at 300.
    EXPECT_GE(ends, 3u) << "every frame once the cycle has passed";
    EXPECT_LE(ends, 4u);
    // The cycle had already run out, so without a restart the next frame would report the end once
    // more.
    anim->Show(false);
    anim->Show(true);
    forms->Take();
    stepper->Step();
    EXPECT_TRUE(forms->Senders(BCBMSG_ANIM_END).empty()) << "showing it again restarts it";
}

TEST_F(FormScreenTest, ChangingAPanelsPicture)
{
    ASSERT_NE(forms->Load("c", Form("C", 0, 0, 400, 300, Pnl("PNL_a", 0, 0, 32, 32))), nullptr);
    auto* p = static_cast<CBcbGrPanelDraw*>(forms->Obj("C_PNL_a"));
    stepper->Step(2);
    ASSERT_EQ(TilesOf("C_PNL_a").size(), 1u);
    // Asking for the picture already shown counts as success; a missing name and a 64-character
    // one both return 0.
    EXPECT_EQ(p->ChangeTexture("p.bmp"), 1);
    EXPECT_EQ(p->ChangeTexture("none.bmp"), 0);
    EXPECT_EQ(p->ChangeTexture(std::string(64, 'x').c_str()), 0);
    stepper->Step();
    ASSERT_EQ(TilesOf("C_PNL_a").size(), 1u);
    EXPECT_EQ(TilesOf("C_PNL_a")[0].sprite.pTexture, Tex("p.bmp")) << "the old picture stays";
    EXPECT_EQ(p->ChangeTexture("q.bmp"), 1);
    // Checked before any frame runs: the old picture is released inside the change itself.
    EXPECT_EQ(Refs("p.bmp"), 0);
    stepper->Step();
    ASSERT_EQ(TilesOf("C_PNL_a").size(), 1u);
    EXPECT_EQ(TilesOf("C_PNL_a")[0].sprite.pTexture, Tex("q.bmp")) << "bound at once";
    // Unlike a change of picture, clearing sends the panel back to its loading frame, so it is
    // absent for one frame and returns in the next.
    p->Clear();
    stepper->Step();
    EXPECT_TRUE(TilesOf("C_PNL_a").empty()) << "a cleared panel loads again";
    stepper->Step();
    EXPECT_EQ(TilesOf("C_PNL_a").size(), 1u);
}

// The $n in a caption forces a line break, and each line becomes a text record of its own, one
// font height of 20 below the last. SetStr rebuilds the records at once, so the wrapping checks
// read them without stepping a frame.
TEST_F(FormScreenTest, LabelsWrapAtTheirMeasuredWidth)
{
    ASSERT_NE(forms->Load("l", Form("L", 0, 0, 800, 600,
                                    Obj("TXT_a", "TSimpleLabel", 10, 20, 100, 100, " Caption = 'A$nB'\n") +
                                        Obj("TXT_narrow", "TSimpleLabel", 0, 200, 10, 20,
                                            " FontSize = s12\n Caption = 'abcdefgh'\n") +
                                        Obj("TXT_long", "TSimpleLabel", 0, 300, 32000, 20, " Caption = 'x'\n"))),
              nullptr);
    auto* a = static_cast<CBcbSimpleLabelDraw*>(forms->Obj("L_TXT_a"));
    EXPECT_GT(a->GetStrWidth("WWW"), 20.0) << "measured before the first draw";
    stepper->Step();
    std::vector<DrawRecord> texts = RecordsOfKind(stepper->Records(), DRAWCMD_TEXT);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_STREQ(texts[0].text.text, "A");
    EXPECT_STREQ(texts[1].text.text, "B");
    EXPECT_EQ(texts[1].text.y - texts[0].text.y, 20);
    EXPECT_EQ(texts[0].text.color, 0xFFFFFFu) << "white";
    EXPECT_EQ(texts[0].text.priority, 690);

    // Narrow letters, wide characters and a mix of both, since a line's limit is its measured
    // width and not its number of characters or bytes.
    struct Case {
        std::string text;
    } cases[] = {{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij"}, {"あいうえおかきくけこさしすせそ"}, {"ｱｲｳｴｵ表示のテストWWWWW"}};
    for (const Case& c : cases) {
        ASSERT_EQ(a->SetStr(c.text.c_str()), 1);
        std::string joined;
        const std::vector<TEXTDRAW>& recs = a->GetRecords();
        ASSERT_GT(recs.size(), 1u) << c.text;
        for (size_t i = 0; i < recs.size(); ++i) {
            const std::string line = recs[i].text;
            EXPECT_LE(GetStrDspWidthByFont(line.c_str(), 20, 0), 100) << c.text << " line " << i;
            EXPECT_FALSE(line.empty());
            // Adding the next line's first character must push the line past 100, which proves it
            // was not broken too early. CharLen takes that character whole even when it has
            // several bytes. The last line has no follower and is exempt.
            if (i + 1 < recs.size()) {
                const std::string longer = line + std::string(recs[i + 1].text).substr(
                                                      0, size_t(StrControl::CharLen(recs[i + 1].text)));
                EXPECT_GT(GetStrDspWidthByFont(longer.c_str(), 20, 0), 100) << "as long as fits: " << c.text;
            }
            joined += line;
        }
        EXPECT_EQ(joined, c.text) << "nothing lost, no character split";
    }
    ASSERT_EQ(a->SetStr("W"), 1);
    EXPECT_EQ(a->GetRecords().size(), 1u);
    ASSERT_EQ(a->SetStr(""), 1);
    // Empty text still keeps one record, so the label never has an empty list to index into.
    EXPECT_EQ(a->GetRecords().size(), 1u);
    EXPECT_STREQ(a->GetRecords()[0].text, "");

    auto* narrow = static_cast<CBcbSimpleLabelDraw*>(forms->Obj("L_TXT_narrow"));
    ASSERT_EQ(narrow->GetRecords().size(), 1u) << "narrower than its font: not wrapped";
    EXPECT_STREQ(narrow->GetRecords()[0].text, "abcdefgh");

    std::string many;
    // Each of these characters takes two bytes here, 400 in all. The 254 bytes kept are 127 whole
    // characters; one byte more would split the next. The label is 32000 wide so that wrapping
    // does not shorten the line first.
    for (int i = 0; i < 200; ++i) many += "あ";
    auto* longLabel = static_cast<CBcbSimpleLabelDraw*>(forms->Obj("L_TXT_long"));
    ASSERT_EQ(longLabel->SetStr(many.c_str()), 1);
    EXPECT_EQ(strlen(longLabel->GetRecords()[0].text), 254u) << "cut at a whole character";

    StrControl lines;
    lines.Add("abc");
    // A width of 10 is below the font size of 12 and is refused with 0, the same case as the
    // narrow label above; a width equal to the font size is accepted.
    EXPECT_EQ(SplitStrByDspWidth(lines, 10, 0, 12), 0);
    EXPECT_EQ(SplitStrByDspWidth(lines, 12, 0, 12), 1);
    EXPECT_GE(lines.GetStringNum(), 1);
    // Each line must take at least one character even when the width is tight, or splitting would
    // make no progress.
    for (int i = 0; i < lines.GetStringNum(); ++i) EXPECT_GT(strlen(lines.GetLine(i)), 0u) << "one character at least";
}
