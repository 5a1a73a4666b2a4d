// The message balloon and the chat form: a balloon form given as text with
// frame pieces of chosen sizes, laid out at chosen sizes, drawn frame by
// frame, its records read back; and the balloon of the built data.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bcbDrawObj.h"
#include "bcbGameObj.h"
#include "display_fixture.h"
#include "form_fixture.h"
#include "frame_stepper.h"

namespace {

// Frame pieces by prefix: "blu" all 16 by 16; "big" corners and sides 32 by
// 16, top and bottom edges 8 by 16; "nob" like "blu" without a bottom edge.
std::string Pieces(const char* prefix, bool withBottom = true)
{
    std::string out;
    // The numbers run row by row over a 3 by 3 grid: 0, 2, 6 and 8 are corners, 1 and 7 the top
    // and bottom edges, 3 and 5 the sides. The middle, 4, has no piece because the balloon fills
    // it itself.
    for (int n : {0, 1, 2, 3, 5, 6, 7, 8}) {
        if (n == 7 && !withBottom) continue;
        const std::string p = prefix;
        const std::string pic = p == "big" ? (n == 1 || n == 7 ? "e8.bmp" : "c32.bmp") : "p16.bmp";
        // The panel's rectangle stays 16 by 16 whatever the prefix. The 32 and 8 pixels the layout
        // cases count on come from the pictures.
        out += DfmObject("PNL_frame_" + p + "_" + std::to_string(n), "TGrPanel", 0, 0, 16, 16,
                         " NameGr = '" + pic + "'\n");
    }
    return out;
}

std::string BalloonForm()
{
    // The label's place sets the default margins: 22 left, 12 above, 300 - 22 - 256 = 22 right and
    // 100 - 12 - 56 = 32 below. Later sizes are checked against these numbers.
    return DfmObject("Form_chrMsg", "TForm_chrMsg", 250, 216, 300, 100, " Position = poDesigned\n",
                     DfmObject("TXT_msg", "TSimpleLabel", 22, 12, 256, 56,
                               " FontSize = s20\n FontType = FChrMsg\n Caption = 'loaded'\n") +
                         DfmObject("ANM_card", "TGrAnim", 272, 64, 20, 28,
                                   " NameGr = 'card00.bmp'\n GrCount = 1\n TimingAnim.Strings = (\n  '150')\n") +
                         Pieces("blu") + Pieces("big") + Pieces("nob", false));
}

// Left, top, right and bottom of a primitive's vertices.
std::vector<int> Bounds(const DrawRecord& r)
{
    // Starts inside out, so the first vertex replaces all four values. A primitive without
    // vertices returns them unchanged.
    std::vector<int> b {9999, 9999, -9999, -9999};
    for (const PRIMVERTEX& v : r.vertices) {
        b[0] = std::min(b[0], v.x);
        b[1] = std::min(b[1], v.y);
        b[2] = std::max(b[2], v.x);
        b[3] = std::max(b[3], v.y);
    }
    return b;
}

// Loads the balloon form on a test display and leaves AfterLoadDFM to the tests, so the state
// before that call can be checked too.
class ChrMsgTest : public DisplayTest {
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        forms = std::make_unique<FormFixture>("chrmsg");
        // Has to come before Load, since the form's panels refer to these pictures by name.
        forms->UsePictures({
            {"p16.bmp", MakePicture(16, 16, 32, [](int, int) { return 0x7fd3ffu; })},
            {"c32.bmp", MakePicture(32, 16, 32, [](int, int) { return 0xe9c46au; })},
            {"e8.bmp", MakePicture(8, 16, 32, [](int, int) { return 0x5a3d00u; })},
            {"card00.bmp", MakePicture(20, 28, 32, [](int, int) { return 0x2a2250u; })},
        });
        // The cast gives null when the load fails or yields another class, so tests assert balloon
        // before they use it.
        CBcbForm* form = forms->Load("chrMsg", BalloonForm());
        balloon = dynamic_cast<CBcbChrMsgForm*>(form);
        stepper = std::make_unique<FrameStepper>();
        forms->RunDesktopTask();
    }
    void TearDown() override
    {
        // Taken down in reverse order of creation, with the display last.
        stepper.reset();
        forms.reset();
        DisplayTest::TearDown();
    }
    CBcbSimpleLabelDraw* Label() const
    {
        // An object's full name is the form's name, an underscore and its own name.
        return dynamic_cast<CBcbSimpleLabelDraw*>(forms->Obj("Form_chrMsg_TXT_msg"));
    }
    std::unique_ptr<FormFixture> forms;
    std::unique_ptr<FrameStepper> stepper;
    CBcbChrMsgForm* balloon = nullptr;
};

}  // namespace

TEST_F(ChrMsgTest, LoadingLaysNothingOutAndAfterLoadKeepsOnlyTheLabel)
{
    ASSERT_NE(balloon, nullptr);
    EXPECT_TRUE(balloon->GetRecords().empty()) << "no layout while the form is read";
    ASSERT_EQ(balloon->AfterLoadDFM(), 1);
    // Walks the form's direct children along the sibling chain; the frame panels and the card
    // animation must all be hidden by now.
    for (CBcbWin* w = balloon->Child(); w; w = w->Next())
        EXPECT_EQ(w->IsVisible(), w == Label()) << w->GetFullName();
    EXPECT_TRUE(Label()->IsDisabled()) << "clicks fall through to the balloon";
    // The caption 'loaded' from the form text has been emptied.
    EXPECT_STREQ(Label()->GetRecords()[0].text, "");
    EXPECT_EQ(Label()->GetRecords()[0].fontType, 1);
}

TEST_F(ChrMsgTest, TheFrameIsLaidOutForEachSize)
{
    ASSERT_NE(balloon, nullptr);
    ASSERT_EQ(balloon->AfterLoadDFM(), 1);
    // Expected records are 9 fixed slots, the top pieces, the bottom pieces and two columns of
    // sides. At 300 by 100 the sides span 100 - 32 = 68 pixels, which takes 5 pieces of 16, so the
    // total is 9 + 17 + 17 + 10 = 53. At height 48 the span is 16, one piece a side.
    struct Case {
        const char* prefix;
        int w, h;
        int laid;                    // SetWindowPos's answer
        int top;                     // top-edge pieces
        std::vector<int> topX;       // their x, relative to the balloon
        size_t records;
    } cases[] = {
        // 268 pixels of top edge: 16 full pieces, the 17th flush at 268.
        {"blu", 300, 100, 1, 17, {16, 32, 240, 256, 268}, 9 + 17 + 17 + 2 * 5},
        // Exactly the two corners wide: no top edge.
        {"blu", 32, 48, 1, 0, {}, 9 + 0 + 0 + 2 * 1},
        // 5 narrower than the corners: one piece, pulled back onto the corner.
        {"blu", 27, 48, 1, 1, {-5}, 9 + 1 + 1 + 2 * 1},
        // 20 narrower, more than an edge: none.
        {"blu", 12, 48, 1, 0, {}, 9 + 0 + 0 + 2 * 1},
        // Corners 32 and edges 8 on 10 pixels: -54 is no piece, not -5.
        {"big", 10, 48, 1, 0, {}, 9 + 0 + 0 + 2 * 1},
        // No bottom edge: nothing is laid out.
        {"nob", 300, 100, 0, 0, {}, 0},
    };
    // Margins that leave the label room in every case.
    const POINT at {2, 2};
    // With 2 pixels on each side even the balloon 10 wide keeps 6 for its label, so a refusal in
    // the table is due to the frame and not to the text.
    balloon->SetTextPos(&at, 2, 2);
    for (const Case& c : cases) {
        // The new prefix shows in the layout that the following SetWindowPos makes.
        balloon->SetFramePrefix(c.prefix);
        EXPECT_EQ(balloon->SetWindowPos(100, 200, c.w, c.h), c.laid) << c.prefix << " " << c.w;
        EXPECT_EQ(balloon->GetWidth(), c.w) << "the rectangle is kept also when the layout fails";
        const std::vector<SPRITEDRAW>& recs = balloon->GetRecords();
        // Fatal, because the checks below index into the records.
        ASSERT_EQ(recs.size(), c.records) << c.prefix << " " << c.w;
        if (recs.empty()) continue;
        int length = 0;
        EXPECT_EQ(balloon->GetNumOfFrameMid(0, &length), c.top) << c.w;
        std::vector<int> xs;
        // The top-edge pieces follow directly after the 9 fixed slots. Subtracting the balloon's
        // left edge, 100, makes them comparable with topX.
        for (int i = 0; i < c.top; ++i) xs.push_back(recs[size_t(9 + i)].x - 100);
        for (int x : c.topX) EXPECT_NE(std::find(xs.begin(), xs.end(), x), xs.end()) << c.w << " piece at " << x;
        EXPECT_EQ(recs[0].x, 100);
        // The corner's right side must meet the balloon's even when the frame is too wide: for
        // "big" at width 10 the corner starts at 78, left of the balloon itself.
        EXPECT_EQ(recs[8].x + (std::string(c.prefix) == "big" ? 32 : 16), 100 + c.w) << "corners meet the edges";
        EXPECT_EQ(recs[8].y + 16, 200 + c.h);
        // These slots keep their numbers without a texture, so slot 8 is the bottom right corner
        // whatever the size.
        for (size_t i : {1u, 3u, 4u, 5u, 7u}) EXPECT_EQ(recs[i].pTexture, nullptr) << "slot " << i << " is not drawn";
    }
    // A null length is accepted here.
    EXPECT_EQ(balloon->GetNumOfFrameMid(1, nullptr), 0) << "start is illegal";
}

TEST_F(ChrMsgTest, TheLabelFitsTheMarginsAndTheFillLiesUnderThePieces)
{
    ASSERT_NE(balloon, nullptr);
    ASSERT_EQ(balloon->AfterLoadDFM(), 1);
    balloon->SetFramePrefix("blu");
    ASSERT_EQ(balloon->SetWindowPos(100, 200, 300, 100), 1);
    EXPECT_EQ(Label()->GetRect().left, 22);
    EXPECT_EQ(Label()->GetRect().top, 12);
    EXPECT_EQ(Label()->GetWidth(), 256);
    EXPECT_EQ(Label()->GetHeight(), 56);

    ASSERT_EQ(balloon->SetText("ひとこと"), 1);
    // The Z value comes back as the bucket of the draw records.
    balloon->SetZ(4335);
    balloon->Show(true);
    stepper->Step(3);
    std::vector<DrawRecord> recs = stepper->Records();
    ASSERT_FALSE(recs.empty());
    ASSERT_EQ(recs[0].kind, DRAWCMD_PRIM) << "the fill first, so the pieces draw over it";
    EXPECT_EQ(recs[0].bucket, 4335);
    for (const PRIMVERTEX& v : recs[0].vertices) EXPECT_EQ(v.color, 0xDA000000u);
    // 100 + 2, 200 + 2, 400 - 2 and 300 - 2.
    EXPECT_EQ(Bounds(recs[0]), (std::vector<int> {102, 202, 398, 298})) << "blu: the whole balloon less 2 pixels";
    // 48 sprites from 53 records: the 5 slots without a texture draw nothing.
    EXPECT_EQ(RecordsOfKind(recs, DRAWCMD_SPRITE).size(), 4u + 17 + 17 + 10);
    EXPECT_EQ(TextsOf(recs), std::vector<std::string> {"ひとこと"});

    // The CPU's balloon: text at (32, 16) without margins; another prefix
    // fills only between the pieces.
    balloon->SetFramePrefix("big");
    POINT at {32, 16};
    balloon->SetTextPos(&at, 0, 0);
    ASSERT_EQ(balloon->SetWindowPos(100, 200, 200, 48), 1);
    EXPECT_EQ(Label()->GetRect().left, 32);
    // Width 200 - 32 = 168 and height 48 - 16 = 32, with no margin on the right or below.
    EXPECT_EQ(Label()->GetWidth(), 168);
    EXPECT_EQ(Label()->GetHeight(), 32);
    stepper->Step();
    recs = stepper->Records();
    ASSERT_EQ(recs[0].kind, DRAWCMD_PRIM);
    // The corners of "big" take 32 pixels at each side and 16 above and below: 100 + 32, 200 + 16,
    // 300 - 32 and 248 - 16.
    EXPECT_EQ(Bounds(recs[0]), (std::vector<int> {132, 216, 268, 232})) << "between the pieces";

    balloon->ResetTextPos();
    ASSERT_EQ(balloon->SetWindowPos(100, 200, 300, 100), 1);
    EXPECT_EQ(Label()->GetRect().left, 22) << "back inside the default margins";
    EXPECT_EQ(Label()->GetHeight(), 56);
    // The default margins take 12 + 32 = 44 pixels of height, so 40 leave the label -4.
    EXPECT_EQ(balloon->SetWindowPos(100, 200, 300, 40), 0) << "no room for the text";
}

TEST_F(ChrMsgTest, AClickOnTheBalloonReachesItsOwnCallback)
{
    ASSERT_NE(balloon, nullptr);
    ASSERT_EQ(balloon->AfterLoadDFM(), 1);
    balloon->SetFramePrefix("blu");
    ASSERT_EQ(balloon->SetWindowPos(100, 200, 300, 100), 1);
    balloon->Show(true);
    stepper->Step();
    // Drops the events gathered so far, so that the click is the only one counted.
    forms->Take();
    // The label covers 122 to 378 by 212 to 268 on the screen, so this point lies on it and not on
    // bare frame.
    stepper->PointAt(150, 230);
    stepper->Input().physicalLeft = true;
    // The button is held over four frames and must still give one click.
    stepper->Step(4);
    stepper->Input().physicalLeft = false;
    stepper->Step();
    // The form's own name appears twice because its full name is built like that of the objects on
    // it.
    EXPECT_EQ(forms->Senders(BCBMSG_LCLICK), std::vector<std::string> {"Form_chrMsg_Form_chrMsg"})
        << "once a press, over the disabled label";
}

TEST_F(ChrMsgTest, TheChatFormPaintsItsRectangleBehindItsChildren)
{
    ASSERT_NE(balloon, nullptr);
    // The balloon would draw a fill of its own; hidden, it leaves the chat form's as the single
    // primitive.
    balloon->Show(false);
    auto* chat = dynamic_cast<CBcbChatForm*>(
        forms->Load("chat", DfmObject("Form_chat", "TForm_Chat", 40, 30, 200, 100, " Position = poDesigned\n",
                                      DfmObject("PNL_x", "TGrPanel", 10, 10, 16, 16, " NameGr = 'p16.bmp'\n"))));
    ASSERT_NE(chat, nullptr);
    stepper->Step(3);
    const std::vector<DrawRecord> prims = RecordsOfKind(stepper->Records(), DRAWCMD_PRIM);
    ASSERT_EQ(prims.size(), 1u);
    for (const PRIMVERTEX& v : prims[0].vertices) EXPECT_EQ(v.color, 0xC83C6BCDu) << "alpha 200, 60, 107, 205";
    EXPECT_EQ(prims[0].bucket, DRAWLIST_DEFAULT_PRIORITY);
    EXPECT_EQ(stepper->Records()[0].kind, DRAWCMD_PRIM) << "before its panel";
    chat->SetColor(255, 1, 2, 3);
    EXPECT_EQ(chat->GetColor(), 0xFF010203u);
}
