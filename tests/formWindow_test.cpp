// Message windows: frames, the layout of texts into runs and pages, menus by
// mouse and keys, the messages to the owner, and the guide bar.
#include <gtest/gtest.h>

#include <cstring>

#include "board_fixture.h"
#include "deckTask.h"
#include "drawText.h"
#include "formWindow.h"
#include "input.h"
#include "memory.h"
#include "plat_display.h"
#include "taskList.h"

namespace {

constexpr uint16_t kOwner = 258;

struct Message {
    int code;
    intptr_t row;
    bool operator==(const Message&) const = default;
};
std::vector<Message> g_messages;
int g_answer = 0;

int OwnerMessage(TASKDESC*, int32_t code, void* object, int32_t)
{
    g_messages.push_back({code, reinterpret_cast<intptr_t>(object)});
    return g_answer;
}

class FormWindowTest : public BoardFixture {
protected:
    void SetUp() override
    {
        BoardFixture::SetUp();
        ASSERT_NE(CreateFormTask(), nullptr);
        TASKDESC desc;
        TaskInitDesc(&desc);
        strcpy(desc.name, "owner");
        desc.id = kOwner;
        desc.message = OwnerMessage;
        ASSERT_NE(TaskCreate(&desc), nullptr);
        stepper->Step();
        g_messages.clear();
        g_answer = 0;
    }
    static int Windows()
    {
        if (!g_FormList) return 0;
        int n = 1;
        for (const FormWindow* w = g_FormList->pNext; w != g_FormList; w = w->pNext) ++n;
        return n;
    }
};

struct RunText {
    std::string text;
    int x, y;
    uint32_t color;
    bool operator==(const RunText&) const = default;
};
std::ostream& operator<<(std::ostream& out, const RunText& r)
{
    return out << "{" << r.text << " " << r.x << "," << r.y << " " << std::hex << r.color << std::dec << "}";
}

std::vector<RunText> RunsOf(const FormWindow* w)
{
    std::vector<RunText> runs;
    for (int i = 0; i < w->nRuns; ++i) runs.push_back({w->runs[i].text, w->runs[i].x, w->runs[i].y, w->runs[i].color});
    return runs;
}

TEST_F(FormWindowTest, AFrameIsEightPixelPiecesAroundTheBack)
{
    FormWindow* w = FormCreate(FORMTYPE_NOTICE, 100, 50, 200, 110, FORM_BACK_COLOR, nullptr, kOwner);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->nPieces, 38) << "13 by 8 cells";
    EXPECT_EQ(w->outer.right, 100 + 104);
    EXPECT_EQ(w->outer.bottom, 50 + 64);
    EXPECT_EQ(w->inner.left, 108);
    EXPECT_EQ(w->inner.top, 58);
    EXPECT_EQ(w->inner.right, 196);
    EXPECT_EQ(w->inner.bottom, 106);
    const struct {
        int piece, x, y, row;
    } pieces[] = {{0, 100, 50, 10}, {1, 108, 50, 11}, {12, 196, 50, 12}, {13, 100, 58, 13},
                  {14, 196, 58, 14}, {25, 100, 106, 15}, {26, 108, 106, 16}, {37, 196, 106, 17}};
    for (const auto& p : pieces) {
        EXPECT_EQ(w->pPieces[p.piece].x, p.x) << p.piece;
        EXPECT_EQ(w->pPieces[p.piece].y, p.y) << p.piece;
        EXPECT_EQ(w->pPieces[p.piece].pTexture, FormGetTex(p.row)) << p.piece;
    }
    EXPECT_EQ(FormCreate(FORMTYPE_NOTICE, 0, 0, 16, 100, 0, "x", kOwner), nullptr) << "two cells wide";
    EXPECT_EQ(Windows(), 1);
    FormClose(w, 0);
    EXPECT_EQ(Windows(), 0);
    EXPECT_EQ(g_Memory.CountTagged("FORM"), 0u);
}

TEST_F(FormWindowTest, ButtonsAndTheNextMarkTakeRoomUnderTheText)
{
    FormWindow* one = FormCreate(FORMTYPE_BUTTON1, 0, 0, 200, 100, FORM_BACK_COLOR, nullptr, kOwner);
    FormWindow* two = FormCreate(FORMTYPE_BUTTONS, 0, 0, 200, 100, FORM_BACK_COLOR, nullptr, kOwner);
    FormWindow* page = FormCreate(FORMTYPE_PAGE, 0, 0, 200, 100, FORM_BACK_COLOR, nullptr, kOwner);
    // Inner 8..192 by 8..96: free width 184 - 64 n.
    EXPECT_EQ(one->buttons[0].x, 8 + 60);
    EXPECT_EQ(one->buttons[0].y, 96 - 28);
    EXPECT_EQ(one->buttons[0].pTexture, FormGetTex(FORMTEX_BUTTON_A));
    EXPECT_NE(one->buttons[1].flags & DRAWFLAG_HIDE, 0u);
    EXPECT_EQ(two->buttons[0].x, 8 + (56 / 5) * 2);
    EXPECT_EQ(two->buttons[1].x, 8 + (56 / 5) * 3 + 64);
    EXPECT_EQ(two->buttons[1].pTexture, FormGetTex(FORMTEX_BUTTON_B));
    EXPECT_EQ(page->buttons[0].x, 192 - 36);
    EXPECT_EQ(page->buttons[0].y, 96 - 20);
    EXPECT_EQ(page->inner.bottom, 76);
}

struct LayoutCase {
    const char* name;
    int width, height;  // of the window at (0, 0)
    const char* text;
    std::vector<RunText> first;
    std::vector<RunText> second;  // the next page, empty when the text ends on the first
};

class LayoutTable : public FormWindowTest, public testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutTable, RunsAndPages)
{
    const LayoutCase& c = GetParam();
    FormWindow* w = FormCreate(FORMTYPE_PAGE, 0, 0, c.width, c.height, FORM_BACK_COLOR, c.text, kOwner);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(RunsOf(w), c.first);
    EXPECT_EQ(w->pRemain != nullptr, !c.second.empty());
    if (!c.second.empty()) {
        stepper->Click(5, 5);
        EXPECT_EQ(RunsOf(w), c.second);
    }
}

// A 180 by 100 page: inner text area from (12, 12), 164 wide (8 full-width
// characters a line) and 60 high after the mark's room (3 lines a page; a
// page 92 high has 2).
const LayoutCase kLayouts[] = {
    {"EightFullWidthToALine", 180, 100, "あいうえおかきくけこ",
     {{"あいうえおかきく", 12, 12, 0xFFFFFF}, {"けこ", 12, 32, 0xFFFFFF}}, {}},
    {"HalfWidthCountsHalf", 180, 100, "abcdefghijklmnopq",
     {{"abcdefghijklmnop", 12, 12, 0xFFFFFF}, {"q", 12, 32, 0xFFFFFF}}, {}},
    {"ColourMidLineKeepsTheX", 180, 100, "ab$c3cd$c3e",
     {{"ab", 12, 12, 0xFFFFFF}, {"cde", 32, 12, 0xFFB800}}, {}},
    {"ColourAtTheStartOnlyRecolours", 180, 100, "$C2あ", {{"あ", 12, 12, 0x3232FF}}, {}},
    {"NewLineAndPageEnd", 180, 100, "a$nb$pc$Nd",
     {{"a", 12, 12, 0xFFFFFF}, {"b", 12, 32, 0xFFFFFF}}, {{"c", 12, 12, 0xFFFFFF}, {"d", 12, 32, 0xFFFFFF}}},
    {"ThirdLineStartsTheNextPageInColourZero", 180, 92, "$c4あいうえおかきくけこさしすせそたちつ",
     {{"あいうえおかきく", 12, 12, 0x00FF00}, {"けこさしすせそた", 12, 32, 0x00FF00}}, {{"ちつ", 12, 12, 0xFFFFFF}}},
    {"OtherCodesAndControlBytesAreSkipped", 180, 100, "a$xb\tc\xFD" "d", {{"abcd", 12, 12, 0xFFFFFF}}, {}},
    {"ATrailingDollarIsDropped", 180, 100, "ab$", {{"ab", 12, 12, 0xFFFFFF}}, {}},
    {"ATrailingLeadByteIsDropped", 180, 100, "ab\x82", {{"ab", 12, 12, 0xFFFFFF}}, {}},
    {"AColourCodeCutShortIsSkipped", 180, 100, "ab$c", {{"ab", 12, 12, 0xFFFFFF}}, {}},
    {"ATinyWindowStillTakesOneCharacterALine", 40, 52, "あい", {{"あ", 12, 12, 0xFFFFFF}}, {{"い", 12, 12, 0xFFFFFF}}},
};

INSTANTIATE_TEST_SUITE_P(Texts, LayoutTable, testing::ValuesIn(kLayouts),
                         [](const testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

TEST_F(FormWindowTest, APageEndsAtSixtyFourRuns)
{
    std::string text;
    for (int i = 0; i < 70; ++i) text += (i % 2 ? "$c1" : "$c2") + std::string("a");
    FormWindow* w = FormCreate(FORMTYPE_NOTICE, 0, 0, 800, 600, FORM_BACK_COLOR, text.c_str(), kOwner);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->nRuns, 64);
    ASSERT_NE(w->pRemain, nullptr);
    EXPECT_STREQ(w->pRemain, text.c_str() + 64 * 4) << "the 65th colour starts the next page";
    EXPECT_EQ(w->runs[63].x, 12 + 63 * 10);
}

TEST_F(FormWindowTest, TheWindowKeepsItsOwnCopyOfTheText)
{
    char text[] = "abc";
    FormWindow* w = FormCreate(FORMTYPE_PAGE, 0, 0, 180, 100, FORM_BACK_COLOR, text, kOwner);
    strcpy(text, "xyz");
    FormSetText(w, "$c5de");
    EXPECT_EQ(RunsOf(w), (std::vector<RunText>{{"de", 12, 12, 0x00FFFF}}));
}

TEST_F(FormWindowTest, TheLastPageAsksItsOwnerToClose)
{
    FormWindow* w = FormCreate(FORMTYPE_PAGE, 0, 0, 180, 100, FORM_BACK_COLOR, "a$pb", kOwner);
    stepper->Click(5, 5);
    EXPECT_TRUE(g_messages.empty()) << "the first click turns the page";
    g_answer = 0;
    stepper->Click(5, 5);
    EXPECT_EQ(g_messages, (std::vector<Message>{{FORM_MSG_CLOSE, 0}}));
    EXPECT_EQ(g_FormList, w) << "kept open";
    g_answer = FORM_ANSWER_CLOSE;
    stepper->Click(5, 5);
    EXPECT_EQ(g_FormList, nullptr);
    EXPECT_EQ(g_Memory.CountTagged("FORM"), 0u);
}

TEST_F(FormWindowTest, MenusByTheMouse)
{
    FormWindow* menu = FormCreate(FORMTYPE_MENU, 100, 100, 260, 188, FORM_BACK_COLOR, "one$ntwo$nthree", kOwner);
    ASSERT_NE(menu, nullptr);
    // Inner text area from (112, 112) to (248, 176): three items of 20 pixels.
    EXPECT_EQ(menu->nItems, 3);
    stepper->PointAt(150, 135);
    stepper->Step();
    EXPECT_EQ(menu->nSelect, 1);
    EXPECT_EQ(menu->highlight.flags & DRAWFLAG_HIDE, 0u);
    EXPECT_EQ(menu->highlight.pVertex[0].y, 132);
    EXPECT_EQ(menu->highlight.pVertex[2].y, 152);
    EXPECT_EQ(menu->highlight.pVertex[2].x, 248);
    EXPECT_EQ(menu->highlight.pVertex[0].color, 0xC0FFFF00u);
    stepper->PointAt(150, 175);
    stepper->Step();
    EXPECT_EQ(menu->nSelect, 2) << "the last row stays the last item";
    stepper->PointAt(50, 50);
    stepper->Step();
    EXPECT_EQ(menu->nSelect, -1);
    EXPECT_NE(menu->highlight.flags & DRAWFLAG_HIDE, 0u);
    stepper->Click(50, 50);
    EXPECT_TRUE(g_messages.empty()) << "a click beside the items chooses nothing";
    stepper->RightClick(50, 50);
    EXPECT_EQ(g_messages, (std::vector<Message>{{FORM_MSG_CHOICE, -1}}));
    EXPECT_EQ(g_FormList, menu) << "a cancel the owner does not answer with 5 keeps the menu";
    g_answer = FORM_ANSWER_CLOSE;
    stepper->Click(150, 115);
    EXPECT_EQ(g_messages.back(), (Message{FORM_MSG_CHOICE, 0}));
    EXPECT_EQ(g_FormList, nullptr);
}

TEST_F(FormWindowTest, MenusByKeys)
{
    stepper->PressKey(PLATKEY_DOWN);  // key mode before the menu opens
    FormWindow* menu = FormCreate(FORMTYPE_MENU, 100, 100, 260, 188, FORM_BACK_COLOR, "one$ntwo$nthree", kOwner);
    EXPECT_EQ(menu->nSelect, 0);
    const struct {
        PlatKey key;
        int select;
    } keys[] = {{PLATKEY_UP, 2}, {PLATKEY_UP, 1}, {PLATKEY_DOWN, 2}, {PLATKEY_DOWN, 0}, {PLATKEY_RIGHT, 1}, {PLATKEY_LEFT, 0}};
    for (const auto& k : keys) {
        stepper->PressKey(k.key);
        EXPECT_EQ(menu->nSelect, k.select) << k.key;
    }
    g_answer = FORM_ANSWER_CLOSE;
    stepper->PressKey(PLATKEY_SPACE);
    EXPECT_EQ(g_messages, (std::vector<Message>{{FORM_MSG_CHOICE, 0}}));
    EXPECT_EQ(g_FormList, nullptr);
}

TEST_F(FormWindowTest, OnlyTheNewestWindowTakesInputAndWindowsDrawOldestFirst)
{
    FormWindow* menu = FormCreate(FORMTYPE_MENU, 100, 100, 260, 188, FORM_BACK_COLOR, "one$ntwo", kOwner);
    FormWindow* page = FormCreate(FORMTYPE_PAGE, 300, 300, 480, 400, FORM_BACK_COLOR, "a", kOwner);
    stepper->Click(150, 115);
    EXPECT_EQ(g_messages, (std::vector<Message>{{FORM_MSG_CLOSE, 0}})) << "the page took the click";
    int menuBucket = -1, pageBucket = -1;
    for (const DrawRecord& r : stepper->Records()) {
        if (r.source == &menu->runs[0]) menuBucket = r.bucket;
        if (r.source == &page->runs[0]) pageBucket = r.bucket;
    }
    EXPECT_EQ(menuBucket, 602 * 5 + 642);
    EXPECT_EQ(pageBucket, 603 * 5 + 642);
    FormClose(menu, 1);  // asks the menu's own owner
    EXPECT_EQ(g_messages.back(), (Message{FORM_MSG_CLOSE, 0}));
    EXPECT_EQ(Windows(), 2);
    FormClose(menu, 0);
    EXPECT_EQ(g_FormList, page);
    EXPECT_EQ(Windows(), 1);
}

TEST_F(FormWindowTest, GuideBarSizes)
{
    const struct {
        const char* text;
        int width;
    } cases[] = {
        {"あいうえおかきくけこ", 224},  // 10 full-width characters
        {"ああああa", 20 * 6 + 24},     // 9 bytes: the last character is not dropped
        {"a", 20 * 2 + 24},
        {"ああああああああああああああああああああああああああああああああああああああああああ", 784},
    };
    for (const auto& c : cases) {
        FormSetGuide(c.text);
        ASSERT_NE(g_FormGuide, nullptr) << c.text;
        EXPECT_EQ(g_FormGuide->outer.right - g_FormGuide->outer.left, c.width) << c.text;
        EXPECT_EQ(g_FormGuide->outer.left, (800 - c.width) / 2);
        EXPECT_EQ(g_FormGuide->outer.top, 548);
        EXPECT_EQ(g_FormGuide->nLinesPerPage, 1);
        if (c.width < 784) {
            std::string all;
            for (int i = 0; i < g_FormGuide->nRuns; ++i) all += g_FormGuide->runs[i].text;
            EXPECT_EQ(all, c.text) << "the whole text on one line";
        }
    }
    FormSetGuide(15);
    EXPECT_STREQ(g_FormGuide->runs[0].text, "引き分けです。");
    for (int n : {0, 25, -1}) {
        FormSetGuide(4);
        FormSetGuide(n);
        EXPECT_EQ(g_FormGuide, nullptr) << n;
    }
    FormSetGuideFmt(3, "Ash");
    EXPECT_STREQ(g_FormGuide->pText, "「Ash」の勝利です。");
    // A name that fills the buffer is cut at a character boundary.
    std::string longName;
    for (int i = 0; i < 200; ++i) longName += "あ";
    FormSetGuideFmt(0, longName.c_str());
    const size_t len = strlen(g_FormGuide->pText);
    EXPECT_LT(len, size_t(FORM_GUIDE_FMT_SIZE));
    EXPECT_EQ(len % 2, 0u) << "no lone lead byte at the end";
    FormSetGuide(0);
}

TEST_F(FormWindowTest, RunsAreDrawnWithTheAdvancesTheLayoutCounts)
{
    FormWindow* w = FormCreate(FORMTYPE_NOTICE, 0, 0, 400, 100, FORM_BACK_COLOR, "ab$c1あい", kOwner);
    ASSERT_EQ(w->nRuns, 2);
    EXPECT_EQ(GetStrDspWidthByFont(w->runs[0].text, 20, w->runs[0].fontType), 20);
    EXPECT_EQ(GetStrDspWidthByFont(w->runs[1].text, 20, w->runs[1].fontType), 40);
    EXPECT_EQ(w->runs[1].x, w->runs[0].x + 20);
    EXPECT_EQ(w->runs[0].fontType, 0);
    EXPECT_EQ(w->runs[0].fontSize, 0) << "drawn at 20";
}

TEST_F(FormWindowTest, TheCornerAndTheBackOnScreen)
{
    ASSERT_NE(DeckTaskCreate(1), nullptr);  // the board's background under the window
    ASSERT_NE(FormCreate(FORMTYPE_NOTICE, 296, 396, 496, 496, FORM_BACK_COLOR, nullptr, kOwner), nullptr);
    stepper->Step(2);
    EXPECT_TRUE(RegionIs(296, 396, 8, 8, 0xE0E0E0)) << std::hex << Pixel(296, 396);
    // The fixture's pieces differ in their last byte: 521 the top edge, 517 the bottom-right corner.
    EXPECT_TRUE(RegionIs(304, 396, 8, 8, 0xE0E0D8)) << "the top edge " << std::hex << Pixel(304, 396);
    EXPECT_TRUE(RegionIs(488, 488, 8, 8, 0xE0E0DC)) << "the bottom-right corner " << std::hex << Pixel(490, 490);
    // The back's alpha 0xE0 is squared by the primitive's modulation: 77% black.
    EXPECT_TRUE(RegionIs(310, 410, 170, 70, 0x040B04)) << std::hex << Pixel(350, 450);
    EXPECT_TRUE(RegionIs(520, 400, 20, 20, 0x103010)) << "the board beside the window";
}

}  // namespace
