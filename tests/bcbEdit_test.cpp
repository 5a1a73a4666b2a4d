// The text edit: its text, caret and limits as the desktop's keys and the
// input method change them, its draw records, and the whole path from the
// window system's text events through the window procedure to the screen.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BcbDfmDesktop.h"
#include "app.h"
#include "bcbDrawObj.h"
#include "display_fixture.h"
#include "drawText.h"
#include "form_fixture.h"
#include "frame_stepper.h"
#include "input.h"
#include "plat_display.h"
#include "plat_ime.h"
#include "plat_keys.h"

namespace {

// Test sources are compiled with Shift-JIS literals; u8 literals stay UTF-8.
const char* Utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// The edit's left top corner at (100, 50) is what the screen tests count from: a click at (110,
// 55) lands inside it, and its first text row is drawn at x 100, y 50. Extra property lines for
// the edit go in through body.
std::string EditForm(int width, int height, const std::string& body = "")
{
    return DfmForm("E", 0, 0, 800, 600,
                   DfmObject("EDT_name", "TGrEdit", 100, 50, width, height, body) +
                       DfmObject("PNL_other", "TGameLabel", 0, 300, 100, 100));
}

// Reads the lines in use, not the line limit: an edit with a limit of two and the text "x" gives
// one entry. An edit emptied by Back still gives one empty line.
std::vector<std::string> Lines(const CBcbGrEdit* edit)
{
    std::vector<std::string> out;
    for (int i = 0; i < edit->GetLines().GetStringNum(); ++i) out.push_back(edit->GetLines().GetLine(i));
    return out;
}

// One step of a case: S set the text, A add a string, T type it a character
// at a time, M move the caret by (a, b), K a key through the desktop, C clear,
// N SetLineNum(a), L SetLineLength(a).
struct Op {
    char kind;
    // The default lets {'C'} be written with its kind alone; the moves, keys and limits pass ""
    // here to reach a and b.
    std::string text = "";
    int a = 0;
    int b = 0;
};

}  // namespace

// Works on the edit without a display or frames: operations call the edit itself, the desktop's
// key handler or the window procedure, and the result is read back at once. One form with one
// edit, 160 by 100 pixels, serves a whole test, so a test with several cases must reset text and
// limits itself.
class EditModelTest : public testing::Test {
protected:
    void SetUp() override
    {
        forms = std::make_unique<FormFixture>("editmodel");
        ASSERT_NE(forms->Load("e", EditForm(160, 100)), nullptr);
        // An object is found under its form's name, an underscore and its own name.
        edit = dynamic_cast<CBcbGrEdit*>(forms->Obj("E_EDT_name"));
        ASSERT_NE(edit, nullptr) << "the loader makes an edit of TGrEdit";
    }
    void TearDown() override { forms.reset(); }

    // A failed ASSERT returns from Run only, not from the test that called it, so the caller's own
    // checks still run and report against a half-done sequence.
    void Run(const std::vector<Op>& ops)
    {
        for (const Op& op : ops) {
            switch (op.kind) {
            case 'S': ASSERT_EQ(edit->SetString(op.text.c_str()), 1) << op.text; break;
            // The result has to be 1 even when nothing fits: "XY" typed into a full sixteen-byte
            // name is accepted and leaves the text as it was.
            case 'A': ASSERT_EQ(edit->AddString(op.text.c_str()), 1) << op.text; break;
            case 'T':
                for (const char* p = op.text.c_str(); *p;) {
                    // Steps by whole characters, so "表" reaches the edit as one string of two
                    // bytes. Passing single bytes would hand it half a character.
                    const int n = StrControl::CharLen(p);
                    ASSERT_EQ(edit->AddString(std::string(p, size_t(n)).c_str()), 1);
                    p += n;
                }
                break;
            case 'M': ASSERT_EQ(edit->MoveCursor(op.a, op.b), 1); break;
            // Goes to the desktop and not to the edit, so the edit must have the focus before a K
            // step.
            case 'K': g_pDesktop->OnKeyDown(op.a); break;
            case 'C': ASSERT_EQ(edit->ClearString(), 1); break;
            // The results of N and L are not checked here, because one case passes counts out of
            // range on purpose and then shows by its text that the old limits still hold.
            case 'N': edit->SetLineNum(op.a); break;
            case 'L': edit->SetLineLength(op.a); break;
            default: FAIL() << op.kind;
            }
        }
    }

    std::unique_ptr<FormFixture> forms;
    CBcbGrEdit* edit = nullptr;
};

TEST_F(EditModelTest, TextAndCaretFollowTheKeysAndNeverSplitACharacter)
{
    // A case starts from an empty text with the caret at (0, 0). Example: with length 4 and two
    // lines, "abcdef" wraps to "abcd" and "ef". Adding "XYZ" after the "a" finds 8 - 6 = 2 bytes
    // of room, so "XY" goes in, the text wraps to "aXYb" and "cdef", and the caret ends at column
    // 3.
    struct Case {
        const char* what;
        // Length is the limit of one line in bytes, so a line of 4 takes two double-byte
        // characters. With a length of 1 a double-byte character still goes in whole, one to a
        // line.
        int length, lineNum;
        std::vector<Op> ops;
        // A line that ends a paragraph keeps its "\n"; a wrapped line has none. "abc" followed by
        // "表x" at length 4 gives "abc" and "表x", since the two bytes of "表" do not fit in the one
        // that is left.
        std::vector<std::string> lines;
        // The column counts bytes, not characters: one Right over "あ" gives 2. The end of a
        // wrapped line is a stop of its own, so two Rights from column 3 of "abcd" reach column 0
        // of the next line.
        int x, y;
    } cases[] = {
        {"twenty typed keep sixteen", 16, 1, {{'T', "abcdefghijklmnopqrst"}}, {"abcdefghijklmnop"}, 16, 0},
        {"a double-byte character at 15 of 16 does not fit", 16, 1,
         {{'S', "aaaaaaaaaaaaaaa"}, {'M', "", 15, 0}, {'A', "表"}}, {"aaaaaaaaaaaaaaa"}, 15, 0},
        {"left at the very start", 16, 1, {{'S', "ab"}, {'K', "", VK_LEFT}}, {"ab"}, 0, 0},
        {"right at the very end", 16, 1, {{'S', "ab"}, {'M', "", 2, 0}, {'K', "", VK_RIGHT}}, {"ab"}, 2, 0},
        {"right past a wrapped line's end", 4, 2, {{'S', "abcdef"}, {'M', "", 3, 0}, {'K', "", VK_RIGHT}, {'K', "", VK_RIGHT}},
         {"abcd", "ef"}, 0, 1},
        {"right over a line feed", 16, 2, {{'S', "ab\ncd"}, {'M', "", 2, 0}, {'K', "", VK_RIGHT}}, {"ab\n", "cd"}, 0, 1},
        {"left from a line's start stops before the line feed", 16, 2,
         {{'S', "ab\ncd"}, {'M', "", 0, 1}, {'K', "", VK_LEFT}}, {"ab\n", "cd"}, 2, 0},
        {"one byte right into a double-byte character lands after it", 16, 1, {{'S', "あい"}, {'K', "", VK_RIGHT}},
         {"あい"}, 2, 0},
        {"one byte left into one lands before it", 16, 1, {{'S', "あい"}, {'M', "", 4, 0}, {'K', "", VK_LEFT}},
         {"あい"}, 2, 0},
        {"delete at the end", 16, 1, {{'S', "ab"}, {'M', "", 2, 0}, {'K', "", VK_DELETE}}, {"ab"}, 2, 0},
        {"delete before a line feed joins the paragraphs", 16, 2, {{'S', "ab\ncd"}, {'M', "", 2, 0}, {'K', "", VK_DELETE}},
         {"abcd"}, 2, 0},
        {"three paragraphs in two lines", 16, 2, {{'S', "a\nb\nc"}}, {"a\n", "b\n"}, 0, 0},
        {"a shorter text pulls the caret in", 16, 1, {{'S', "abcdef"}, {'M', "", 6, 0}, {'S', "ab"}}, {"ab"}, 2, 0},
        {"ソ with a backslash trail byte", 16, 1,
         {{'S', "ソa"}, {'K', "", VK_RIGHT}, {'K', "", VK_RIGHT}, {'K', "", VK_BACK}}, {"ソ"}, 2, 0},
        {"back over ソ empties it", 16, 1, {{'S', "ソ"}, {'M', "", 2, 0}, {'K', "", VK_BACK}}, {""}, 0, 0},
        {"表 is one character", 16, 1, {{'S', "表示"}, {'M', "", 3, 0}, {'K', "", VK_LEFT}, {'K', "", VK_DELETE}},
         {"表"}, 2, 0},
        {"ｱ is one byte", 16, 1, {{'S', "ｱｲ"}, {'K', "", VK_RIGHT}, {'K', "", VK_BACK}}, {"ｲ"}, 0, 0},
        {"back at the very start", 16, 1, {{'S', "ab"}, {'K', "", VK_BACK}}, {"ab"}, 0, 0},
        {"cleared, then moved and typed into", 16, 2,
         {{'S', "abc"}, {'M', "", 3, 0}, {'C'}, {'K', "", VK_RIGHT}, {'K', "", VK_DOWN}, {'K', "", VK_LEFT}, {'A', "x"}},
         {"x"}, 1, 0},
        {"a line of one byte takes a double-byte character whole", 1, 2, {{'S', "あい"}, {'K', "", VK_RIGHT}},
         {"あ", "い"}, 2, 0},
        {"back at a wrapped line's start deletes the character before", 4, 2,
         {{'S', "abcdef"}, {'M', "", 0, 1}, {'K', "", VK_BACK}}, {"abce", "f"}, 3, 0},
        {"an insert into a full name changes nothing", 16, 1,
         {{'S', "abcdefghijklmnop"}, {'M', "", 3, 0}, {'A', "XY"}}, {"abcdefghijklmnop"}, 3, 0},
        {"an insert that wraps its double-byte character", 4, 2, {{'S', "abc"}, {'M', "", 3, 0}, {'A', "表x"}},
         {"abc", "表x"}, 3, 1},
        {"only the prefix that fits goes in", 4, 2, {{'S', "abcdef"}, {'M', "", 1, 0}, {'A', "XYZ"}}, {"aXYb", "cdef"},
         3, 0},
        {"down and up keep to the line they reach", 4, 2, {{'S', "abcdef"}, {'M', "", 4, 0}, {'K', "", VK_DOWN}},
         {"abcd", "ef"}, 2, 1},
        {"out-of-range counts change nothing", 16, 2, {{'N', "", 6}, {'N', "", 0}, {'L', "", 0}, {'L', "", 257}, {'S', "a\nb\nc"}},
         {"a\n", "b\n"}, 0, 0},
    };
    for (const Case& c : cases) {
        // The edit is shared by the cases, so the last text goes first; otherwise the new limits
        // would meet the text of the case before.
        ASSERT_EQ(edit->ClearString(), 1);
        ASSERT_EQ(edit->SetLineLength(c.length), 1);
        ASSERT_EQ(edit->SetLineNum(c.lineNum), 1);
        // Without the focus the K steps would not reach the edit.
        edit->SetFocus();
        Run(c.ops);
        EXPECT_EQ(Lines(edit), c.lines) << c.what;
        EXPECT_EQ(edit->GetCursor().x, c.x) << c.what;
        EXPECT_EQ(edit->GetCursor().y, c.y) << c.what;
        // The lines put together must be the text again: a wrap adds nothing, and a line feed is
        // already part of its line. This also proves that what was cut from the lines, such as the
        // "c" of "a\nb\nc", is gone from the text too.
        std::string joined;
        for (const std::string& l : c.lines) joined += l;
        EXPECT_STREQ(edit->GetString(), joined.c_str()) << c.what;
    }
}

// Room is measured over the whole edit, while what fits also depends on where the lines break, so
// the two numbers can differ for the same text and caret.
TEST_F(EditModelTest, TheRoomCountsTheTextAfterTheCaret)
{
    ASSERT_EQ(edit->SetLineLength(16), 1);
    ASSERT_EQ(edit->SetLineNum(1), 1);
    Run({{'T', "abcdefghijklmnopqrst"}});
    EXPECT_EQ(edit->GetRestLength(), 0);

    ASSERT_EQ(edit->SetLineLength(4), 1);
    ASSERT_EQ(edit->SetLineNum(2), 1);
    Run({{'S', "abc"}, {'M', "", 1, 0}});
    // Two lines of 4 bytes less the 3 in use. The caret at column 1 makes no difference, as "bc"
    // behind it still needs its place.
    EXPECT_EQ(edit->GetRestLength(), 5);
    // One byte less than the room: the text becomes "a表" and "表bc". The first line ends at 3 bytes
    // because another "表" would make 5, and the second is then full.
    EXPECT_EQ(edit->GetFitLength("表表表"), 4) << "two of the three";
    Run({{'S', "abcdef"}, {'M', "", 6, 0}});
    // The second line holds "ef". With "x" it has 3 bytes and "表" would make it 5, while "xy" in
    // the next check fills it to exactly 4.
    EXPECT_EQ(edit->GetFitLength("x表"), 1) << "the double-byte character would need a third line";
    EXPECT_EQ(edit->GetFitLength("xy"), 2);
}

// Calls the window procedure directly with single messages, taking away one condition after
// another: the closed input method, the missing modal form, the focus.
TEST_F(EditModelTest, CharactersReachOnlyAFocusedEditThatMayTakeInput)
{
    edit->SetFocus();
    EXPECT_TRUE(PlatImeIsOpen()) << "the focus opens the input method";
    WndProc(nullptr, WM_CHAR, 'A', 0);
    EXPECT_STREQ(edit->GetString(), "") << "typing goes to the input method while it is open";

    // With the input method closed but the focus kept, WM_CHAR becomes the way text gets in.
    IME_OpenClose(false);
    WndProc(nullptr, WM_CHAR, 'A', 0);
    WndProc(nullptr, WM_CHAR, 13, 0);
    // 0x82 is a lead byte in Shift-JIS, half a character on its own, and 13 is a control
    // character. Neither may change the text.
    WndProc(nullptr, WM_CHAR, 0x82, 0);
    EXPECT_STREQ(edit->GetString(), "A") << "printable characters only";
    // Moves the caret from behind the "A" to before it, which is why "B" then gives "BA" and not
    // "AB".
    WndProc(nullptr, WM_KEYDOWN, VK_LEFT, 0);
    WndProc(nullptr, WM_CHAR, 'B', 0);
    EXPECT_STREQ(edit->GetString(), "BA");

    CBcbForm* other = forms->Load("o", DfmForm("O", 0, 0, 100, 100, DfmObject("PNL_a", "TGameLabel", 0, 0, 10, 10)));
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(g_pDesktop->SetModalForm(other), 1);
    WndProc(nullptr, WM_CHAR, 'C', 0);
    // The caret stands behind the "B", so a Back that got through would leave "A". The check below
    // therefore covers keys as well as characters.
    WndProc(nullptr, WM_KEYDOWN, VK_BACK, 0);
    EXPECT_STREQ(edit->GetString(), "BA") << "behind a modal form the edit takes nothing";
    ASSERT_EQ(g_pDesktop->ClearModalForm(other), 1);

    // Empties the recorded events, so that the count of one below is the loss of focus alone.
    forms->Take();
    // The event and the closed input method are checked straight after this call: giving up the
    // focus needs no frame.
    g_pDesktop->SetFocusObj(nullptr);
    EXPECT_FALSE(PlatImeIsOpen());
    const std::vector<FormEvent> events = forms->Take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].sender, "E_EDT_name");
    EXPECT_EQ(events[0].code, BCBMSG_EDIT_KILLFOCUS);
    WndProc(nullptr, WM_CHAR, 'D', 0);
    EXPECT_STREQ(edit->GetString(), "BA") << "no focus, no characters";
}

// Characters in a row and rows are the rectangle divided by the font, rounded down. The default
// font gives cells of 10 by 20 pixels, so 160 by 100 holds 16 by 5. With s12 a cell is 6 wide, and
// 160 / 6 gives 26.
TEST_F(EditModelTest, WhatFitsComesFromTheRectangleAndTheFont)
{
    struct Case {
        int width, height;
        const char* body;
        // The rows are what the height holds; lineNum is the limit the edit really got. They part
        // when the rows are too many or when LineNum is given. A rectangle smaller than one cell
        // still counts as one character and one row.
        int chars, rows, lineNum;
    } cases[] = {
        {160, 20, "", 16, 1, 1},
        {160, 20, " FontSize = s12\n", 26, 1, 1},
        {160, 100, "", 16, 5, 5},
        {160, 130, "", 16, 6, 1},                 // six rows are more lines than an edit takes
        {160, 40, " LineNum = 1\n", 16, 2, 1},   // the property wins over the height
        {5, 5, "", 1, 1, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A new name for each case, F0, F1 and so on, as the forms stay loaded beside each other.
        const std::string form = "F" + std::to_string(n++);
        ASSERT_NE(forms->Load(form.c_str(), DfmForm(form, 0, 0, 800, 600,
                                                    DfmObject("EDT_a", "TGrEdit", 0, 0, c.width, c.height, c.body))),
                  nullptr);
        auto* e = dynamic_cast<CBcbGrEditDraw*>(forms->Obj((form + "_EDT_a").c_str()));
        ASSERT_NE(e, nullptr);
        int chars = 0, rows = 0;
        ASSERT_EQ(e->GetStrWidthAndHeight(&chars, &rows), 1);
        EXPECT_EQ(chars, c.chars) << c.width << "x" << c.height << c.body;
        EXPECT_EQ(rows, c.rows) << c.width << "x" << c.height << c.body;
        EXPECT_EQ(e->GetLineNum(), c.lineNum) << c.width << "x" << c.height << c.body;
    }

    auto* draw = dynamic_cast<CBcbGrEditDraw*>(edit);
    // Mixes both kinds of line end. The edit has five rows, so five records come back: three with
    // text, two empty.
    ASSERT_EQ(draw->SetString("ab\r\ncd\nef"), 1);
    std::vector<std::string> shown;
    for (const TEXTDRAW& r : draw->GetLineRecords()) shown.push_back(r.text);
    EXPECT_EQ(shown, (std::vector<std::string> {"ab", "cd", "ef", "", ""})) << "drawn without their line ends";
}

// Cuts in place. A cut of one byte would be wrong for "aソ", whose last character has two, and the
// second of those is the code of a backslash. Half-width "ｱｲ" loses just one byte, and an empty
// string stays empty.
TEST_F(EditModelTest, CutLastCharTakesWholeCharacters)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"", ""}, {"a", ""}, {"abc", "ab"}, {"aソ", "a"}, {"表", ""}, {"ｱｲ", "ｱ"}};
    for (const Case& c : cases) {
        char text[16];
        strcpy(text, c.in);
        CutLastChar(text);
        EXPECT_STREQ(text, c.out) << c.in;
    }
}

// On the headless display, with the frame stepper and the platform's own
// input method path: SDL's text events through the window procedure.
class EditScreenTest : public DisplayTest {
protected:
    // The order matters: the display comes before the forms and the stepper, and the desktop's
    // task runs before a form is loaded. TearDown goes exactly the other way round.
    void SetUp() override
    {
        DisplayTest::SetUp();
        forms = std::make_unique<FormFixture>("editscreen");
        stepper = std::make_unique<FrameStepper>();
        forms->RunDesktopTask();
        ASSERT_NE(forms->Load("e", EditForm(160, 40)), nullptr);
        edit = dynamic_cast<CBcbGrEditDraw*>(forms->Obj("E_EDT_name"));
        ASSERT_NE(edit, nullptr);
        ASSERT_EQ(edit->GetLineNum(), 2) << "two rows of 20 pixels";
        // With the two lines this makes 32 bytes in all, the number the composition tests count
        // down from. Sixteen cells of 10 pixels also fill the width of 160.
        ASSERT_EQ(edit->SetLineLength(16), 1);
        FrameStepper::DispatchMessages(KeysAndIme);
    }
    void TearDown() override
    {
        stepper.reset();
        forms.reset();
        DisplayTest::TearDown();
    }
    // The game's window procedure for what it takes from the keyboard and
    // the input method; the rest stays with the display fixture.
    static LRESULT KeysAndIme(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        switch (message) {
        case WM_KEYDOWN:
        case WM_CHAR:
        case WM_IME_STARTCOMPOSITION:
        case WM_IME_COMPOSITION:
        case WM_IME_ENDCOMPOSITION:
        case WM_IME_NOTIFY: return WndProc(hWnd, message, wParam, lParam);
        default: return 0;
        }
    }
    // Start and length count characters, as SDL reports them, whereas the desktop keeps the clause
    // in Shift-JIS bytes. The text is copied into SDL's fixed event buffer of 32 bytes with its
    // end mark; six kana take 18 bytes in UTF-8 and fit.
    static void Editing(const char* utf8, int start, int length)
    {
        SDL_Event e {};
        e.type = SDL_TEXTEDITING;
        strcpy(e.edit.text, utf8);
        e.edit.start = start;
        e.edit.length = length;
        SDL_PushEvent(&e);
        FrameStepper::DispatchMessages(KeysAndIme);
    }
    // Stands for the end of a composition or for plain typed text, as SDL reports both with this
    // event. The text must fit the event's fixed buffer, as in Editing.
    static void Committed(const char* utf8)
    {
        SDL_Event e {};
        e.type = SDL_TEXTINPUT;
        strcpy(e.text.text, utf8);
        SDL_PushEvent(&e);
        FrameStepper::DispatchMessages(KeysAndIme);
    }
    // Keeps the order of the queue, on which the check for box, text, box, text depends.
    std::vector<DrawRecord> InBucket(int bucket) const
    {
        std::vector<DrawRecord> out;
        for (const DrawRecord& r : stepper->Records())
            if (r.bucket == bucket) out.push_back(r);
        return out;
    }
    // Holds Space for one frame and tells whether it counted as a left click. The state is read
    // before the key is let go, and the second frame makes sure that the next call sees a fresh
    // press.
    bool SpaceClicks()
    {
        stepper->Input().keys[PLATKEY_SPACE] = true;
        stepper->Step();
        const bool click = (InputDevGetState()->wHold & INPUT_LCLICK) != 0;
        stepper->Input().keys[PLATKEY_SPACE] = false;
        stepper->Step();
        return click;
    }
    std::unique_ptr<FormFixture> forms;
    std::unique_ptr<FrameStepper> stepper;
    CBcbGrEditDraw* edit = nullptr;
};

// The caret stands at byte 10 of 16, so 6 bytes of the composition's 12 go on the caret's line and
// the other 6 on the next. The test follows this split through the queued records and then through
// the pixels on the screen.
TEST_F(EditScreenTest, AFocusedEditDrawsItsCaretCompositionAndClause)
{
    ASSERT_EQ(edit->SetString("abcdefghij"), 1);
    stepper->Click(110, 55);
    ASSERT_EQ(g_pDesktop->GetFocusObj(), edit);
    ASSERT_EQ(edit->MoveCursor(10, 0), 1);
    // The clause is the third to fifth character: bytes 4 to 9.
    Editing(Utf8(u8"あいうえおか"), 2, 3);
    ASSERT_EQ(g_pDesktop->GetCompositionText(), "あいうえおか");
    stepper->Step();

    // The width of one half-width cell, which need not be a whole number. The positions below are
    // cut to whole pixels where the drawing is expected to cut them.
    const double cw = GetFontFWidth(20, 0);
    ASSERT_GT(cw, 0.0);
    // Bucket 690 holds the edit's own lines and the caret, 692 the composition with its boxes, 693
    // the clause drawn again over it.
    const std::vector<DrawRecord> at690 = InBucket(690);
    ASSERT_EQ(TextsOf(at690), (std::vector<std::string> {"abcdefghij", "|"}));
    EXPECT_EQ(at690[0].text.x, 100);
    EXPECT_EQ(at690[0].text.y, 50);
    EXPECT_EQ(at690[0].text.color, 0xFFFFFFu);
    // The caret's glyph is moved left by a quarter of the font, 20 / 4 = 5 pixels, from the end of
    // the text before it.
    EXPECT_EQ(at690[1].text.x, 100 + GetStrDspWidthByFont("abcdefghij", 20, 0) - 5) << "a quarter font left";
    EXPECT_EQ(at690[1].text.y, 50);
    // Text colours have blue in the high byte and red in the low one, so 0xFFFF00 is cyan and,
    // further down, 0x0000FF is red.
    EXPECT_EQ(at690[1].text.color, 0xFFFF00u) << "cyan";

    // Box, text, box, text: the rest of the caret's line, then the next line.
    const std::vector<DrawRecord> at692 = InBucket(692);
    ASSERT_EQ(at692.size(), 4u);
    // Three double-byte characters are six half-width cells, so both chunks have the same width.
    const int first = 100 + int(10 * cw), width = int(6 * cw);
    const struct {
        const char* text;
        int x, y;
    } chunks[] = {{"あいう", first, 50}, {"えおか", 100, 70}};
    for (int i = 0; i < 2; ++i) {
        const DrawRecord& box = at692[size_t(2 * i)];
        const DrawRecord& text = at692[size_t(2 * i + 1)];
        ASSERT_EQ(box.kind, DRAWCMD_PRIM);
        ASSERT_FALSE(box.vertices.empty());
        // The box is taken as the smallest rectangle around its vertices, whatever their number
        // and order. The start values lie outside the screen, so the first vertex replaces them.
        int x0 = 9999, y0 = 9999, x1 = -1, y1 = -1;
        for (const PRIMVERTEX& v : box.vertices) {
            x0 = std::min(x0, v.x), y0 = std::min(y0, v.y), x1 = std::max(x1, v.x), y1 = std::max(y1, v.y);
            EXPECT_EQ(v.color, 0xFFFFFFFFu);
        }
        EXPECT_EQ((std::vector<int> {x0, y0, x1, y1}),
                  (std::vector<int> {chunks[i].x, chunks[i].y, chunks[i].x + width, chunks[i].y + 20}))
            << "the white box behind chunk " << i;
        ASSERT_EQ(text.kind, DRAWCMD_TEXT);
        EXPECT_STREQ(text.text.text, chunks[i].text);
        EXPECT_EQ(text.text.x, chunks[i].x);
        EXPECT_EQ(text.text.y, chunks[i].y);
        EXPECT_EQ(text.text.color, 0x00FF00u) << "green";
    }

    const std::vector<DrawRecord> at693 = InBucket(693);
    // Clause bytes 4 to 9 meet the line break at byte 6: "う" is left on the first line and "えお"
    // starts the second.
    ASSERT_EQ(TextsOf(at693), (std::vector<std::string> {"う", "えお"})) << "the clause in two pieces";
    // The two offsets are cut to whole pixels one by one. Cutting their sum instead could come out
    // one pixel further right.
    EXPECT_EQ(at693[0].text.x, 100 + int(4 * cw) + int(10 * cw));
    EXPECT_EQ(at693[0].text.y, 50);
    EXPECT_EQ(at693[1].text.x, 100) << "the second from the next line's left edge";
    EXPECT_EQ(at693[1].text.y, 70);
    EXPECT_EQ(at693[0].text.color, 0x0000FFu) << "red";

    // Drawn: white under the composition, green glyphs, red glyphs, and the
    // untouched text left of the caret.
    EXPECT_TRUE(FrameStepper::SaveFrame("edit_composition"));
    // The right and bottom edges are not part of the area. The check inside is an EXPECT because
    // an ASSERT cannot be used in a function that returns a value.
    auto count = [&](int x0, int y0, int x1, int y1, auto pred) {
        std::vector<uint32_t> px;
        EXPECT_TRUE(PlatDisplayReadPixels(x0, y0, x1 - x0, y1 - y0, px));
        return std::count_if(px.begin(), px.end(), pred);
    };
    // Of a pixel's channels 0 is blue, 1 green and 2 red. The wide limits leave out blended pixels
    // at the glyph edges, so the counts below are lower bounds and not exact numbers.
    const auto green = [](uint32_t p) { return Channel(p, 1) > 150 && Channel(p, 2) < 100 && Channel(p, 0) < 100; };
    const auto red = [](uint32_t p) { return Channel(p, 2) > 150 && Channel(p, 1) < 100 && Channel(p, 0) < 100; };
    const auto white = [](uint32_t p) { return Channel(p, 0) > 240 && Channel(p, 1) > 240 && Channel(p, 2) > 240; };
    EXPECT_GT(count(first, 50, first + int(4 * cw), 70, green), 10) << "あい in green";
    EXPECT_GT(count(first + int(4 * cw), 50, first + width, 70, red), 10) << "う in red";
    // Asks for a third of the box. With cells of 10 pixels that is 60 * 20 / 3 = 400 of 1200
    // pixels, as the glyphs cover part of the white.
    EXPECT_GT(count(100, 70, 100 + width, 90, white), width * 20 / 3) << "on white";
    EXPECT_EQ(count(100, 50, first - 4, 70, green), 0);

    g_pDesktop->SetFocusObj(nullptr);
    stepper->Step();
    EXPECT_EQ(TextsOf(stepper->Records()), (std::vector<std::string> {"abcdefghij"})) << "unfocused: the lines only";
}

// Space tells from outside who owns the keyboard: it acts as a mouse click until an edit takes
// text, and again once that edit has lost the focus.
TEST_F(EditScreenTest, TextInputIsOnOnlyWhileAnEnabledEditHasTheFocus)
{
    EXPECT_FALSE(PlatImeIsOpen());
    EXPECT_TRUE(SpaceClicks()) << "no edit focused: Space clicks";
    stepper->Click(110, 55);
    EXPECT_TRUE(PlatImeIsOpen());
    EXPECT_FALSE(SpaceClicks()) << "Space goes to the text";

    Committed("abc");
    EXPECT_STREQ(edit->GetString(), "abc");
    Committed(Utf8(u8"a😀b"));
    // "ab" joins the "abc" from before: the character that cannot be converted is dropped, and
    // those on both sides of it are kept.
    EXPECT_STREQ(edit->GetString(), "abcab") << "what has no Shift-JIS form is left out, not made '?'";

    forms->Take();
    // The focus goes in the frame that follows, so the step has to come before the checks. The
    // kill-focus event is sent on this way out too.
    edit->Enable(false);
    stepper->Step();
    EXPECT_EQ(g_pDesktop->GetFocusObj(), nullptr) << "a disabled edit gives the focus up at the next dispatch";
    EXPECT_FALSE(PlatImeIsOpen());
    EXPECT_EQ(forms->Senders(BCBMSG_EDIT_KILLFOCUS), (std::vector<std::string> {"E_EDT_name"}));
    EXPECT_TRUE(SpaceClicks());

    edit->Enable(true);
    stepper->Click(110, 55);
    ASSERT_TRUE(PlatImeIsOpen());
    // The edit itself stays enabled here; hiding its form is enough.
    edit->GetForm()->Show(false);
    stepper->Step();
    EXPECT_FALSE(PlatImeIsOpen()) << "so does one whose form is hidden";
}

// Twenty-six letters fill the first line and 10 bytes of the second, which leaves 32 - 26 = 6
// bytes, room for three double-byte characters.
TEST_F(EditScreenTest, ACompositionShowsWhatFitsAndItsResultIsCutAlike)
{
    ASSERT_EQ(edit->SetString("abcdefghijklmnopqrstuvwxyz"), 1);
    stepper->Click(110, 55);
    ASSERT_EQ(edit->MoveCursor(10, 1), 1);
    ASSERT_EQ(edit->GetCursor().x, 10);
    Editing(Utf8(u8"あいうえおか"), 2, 2);
    EXPECT_EQ(g_pDesktop->GetCompositionText(), "あいう") << "six bytes are left";
    EXPECT_EQ(g_pDesktop->GetTargetClauseStart(), 4);
    // The clause of two characters covers bytes 4 to 7. The composition ends after byte 5, so 2 of
    // its 4 bytes are left.
    EXPECT_EQ(g_pDesktop->GetTargetClauseLength(), 2) << "the clause cut with it";
    EXPECT_TRUE(PlatImeIsOpen()) << "the composition goes on";
    stepper->Step();
    EXPECT_EQ(TextsOf(InBucket(692)), (std::vector<std::string> {"あいう"}));

    Committed(Utf8(u8"あいうえおか"));
    EXPECT_STREQ(edit->GetString(), "abcdefghijklmnopqrstuvwxyzあいう");
    // Column 16 of the last line is the end of a full edit, so the next composition finds no room
    // at all.
    EXPECT_EQ(edit->GetCursor().x, 16);
    EXPECT_EQ(edit->GetCursor().y, 1);
    EXPECT_EQ(g_pDesktop->GetCompositionText(), "");

    Editing(Utf8(u8"え"), 0, 1);
    EXPECT_EQ(g_pDesktop->GetCompositionText(), "") << "a full edit shows no composition";
    EXPECT_EQ(g_pDesktop->GetTargetClauseStart(), -1);
}

// An Enter that confirms a composition must not also count as Enter in the edit. The skip lasts
// for one frame, and this test tries both sides of that limit.
TEST_F(EditScreenTest, TheEnterOfAConfirmationIsSkippedOnlyInItsFrame)
{
    stepper->Click(110, 55);
    forms->Take();
    // One call is one frame. A new press needs a frame with the key up in between, hence the
    // enter(false) calls.
    auto enter = [&](bool down) {
        stepper->Input().keys[PLATKEY_ENTER] = down;
        stepper->Step();
    };

    Editing(Utf8(u8"でっき"), 0, 3);
    enter(true);
    EXPECT_TRUE(forms->Senders(BCBMSG_EDIT_ENTER).empty()) << "Enter while composing belongs to the input method";
    enter(false);
    // The commit is handled before the next step, so the Enter below falls into the very frame in
    // which it is skipped.
    Committed(Utf8(u8"デッキ"));
    enter(true);
    EXPECT_TRUE(forms->Senders(BCBMSG_EDIT_ENTER).empty()) << "the confirming Enter";
    enter(false);
    enter(true);
    EXPECT_EQ(forms->Senders(BCBMSG_EDIT_ENTER), (std::vector<std::string> {"E_EDT_name"}))
        << "reported two frames later";
    enter(false);

    forms->Take();
    Committed("x");
    // A frame without Enter uses up the skip, so the press that follows is reported.
    stepper->Step();
    enter(true);
    EXPECT_EQ(forms->Senders(BCBMSG_EDIT_ENTER), (std::vector<std::string> {"E_EDT_name"}))
        << "a confirmation whose Enter never came does not swallow the next one";
    // The reported Enters left no line feed in the text.
    EXPECT_STREQ(edit->GetString(), "デッキx");
}

TEST_F(EditScreenTest, AtColumnZeroTheCaretStandsAQuarterFontLeft)
{
    stepper->Click(110, 55);
    stepper->Step();
    const std::vector<DrawRecord> at690 = InBucket(690);
    ASSERT_EQ(TextsOf(at690), (std::vector<std::string> {"|"})) << "an empty edit draws its caret only";
    // 100 - 5: the caret may stand left of the edit's own rectangle and is not pushed back to its
    // edge.
    EXPECT_EQ(at690[0].text.x, 95);
    EXPECT_EQ(at690[0].text.y, 50);

    ASSERT_TRUE(PlatImeIsOpen());
    // The test does not use edit again after this; it asks only the desktop and the input method.
    ASSERT_EQ(g_pDesktop->RemoveForm(edit->GetForm()), 1);
    stepper->Step();
    EXPECT_EQ(g_pDesktop->GetFocusObj(), nullptr);
    EXPECT_FALSE(PlatImeIsOpen()) << "a removed form's edit closes the input method";
}
