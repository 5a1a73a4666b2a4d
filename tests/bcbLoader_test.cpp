/*
 * Drives the form loader at three depths: text in memory turned into a window tree, a single
 * string literal converted by itself, and keyed files read from a program folder. The memory tests
 * go through Load, which hands back tree and report together, so a test can look at the objects
 * built or at the line and reason of a refusal. Form and Panel supply valid text around the lines
 * under test. The file tests share a fixture with a temporary folder, a desktop to attach forms to
 * and the log that failures go to.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "BcbDfmDesktop.h"
#include "bcbDrawObj.h"
#include "bcbLoader.h"
#include "card_fixture.h"
#include "dataKey.h"
#include "log.h"
#include "plat_file.h"

namespace {

// Owns the tree while a test looks at it. Pointers into the tree must not be used once root is
// reset, which also happens when a test assigns a new Loaded to the same variable.
struct Loaded {
    std::unique_ptr<CBcbWin> root;
    BCBLOADREPORT report;
    bool ok = false;
};

Loaded Load(const std::string& text)
{
    Loaded l;
    CBcbWin* root = nullptr;
    l.ok = BcbLoadDFMText(text.data(), text.size(), &root, &l.report) != 0;
    // Ownership of the raw pointer passes to the unique_ptr here. root starts as null so that a
    // load that sets nothing leaves l.root empty.
    l.root.reset(root);
    return l;
}

// A form of one panel, with what the test puts in the form's and the panel's blocks.
std::string Form(const std::string& formBody, const std::string& objects)
{
    return "object F: TForm\n  Left = 0\n  Top = 0\n  Width = 400\n  Height = 300\n  Position = poDesigned\n" +
           formBody + objects + "end\n";
}

std::string Panel(const std::string& name, const std::string& body)
{
    // The four common properties stand first because an object or end before the fourth of them is
    // refused. body then has to bring one NameGr: none and two are both refused with PROPERTYNUM.
    return "  object " + name + ": TGrPanel\n    Left = 10\n    Top = 20\n    Width = 30\n    Height = 40\n" + body +
           "  end\n";
}

CBcbWin* Find(CBcbWin* root, const char* fullName)
{
    CBcbWin* found = nullptr;
    // Captures nothing, so it can be passed as a plain callback; the name sought and the place for
    // the result travel through the two void pointers. If two objects carry the same full name,
    // the one visited last wins.
    auto cb = [](CBcbWin* w, void* name, void* out) {
        if (w->GetFullName() && strcmp(w->GetFullName(), static_cast<const char*>(name)) == 0)
            *static_cast<CBcbWin**>(out) = w;
        return 1;
    };
    root->EnumObjByCB(cb, const_cast<char*>(fullName), &found);
    return found;
}

}  // namespace

TEST(BcbLoader, RefusesBrokenFormsNamingLineAndCause)
{
    const std::string longName(64, 'a');
    struct Case {
        const char* what;
        std::string text;
        int line;
        const char* reason;
    } cases[] = {
        {"end before any object", "end\nobject F: TForm\n", 1, "end before any object"},
        {"no object at all", "Left = 1\n", 0, "no object"},
        {"object before the fourth common property",
         "object F: TForm\n Left = 0\n Top = 0\n Width = 4\n object P: TGrPanel\n", 5, "object or end before"},
        {"end before the fourth common property", "object F: TForm\n Left = 0\n end\n", 3, "object or end before"},
        {"common property without value", "object F: TForm\n Left\n", 2, "without value"},
        {"common value beyond 32767", "object F: TForm\n Left = 32768\n", 2, "-32767..32767"},
        {"common value not a number", "object F: TForm\n Left = 1x\n", 2, "-32767..32767"},
        {"unknown class after the first line", Form("", "  object P: TGrWhatever\n"), 7, "unknown class"},
        {"panel without picture", Form("", Panel("P", "")), 7, "PROPERTYNUM"},
        {"panel with two pictures", Form("", Panel("P", "    NameGr = 'a.bmp'\n    NameGr = 'b.bmp'\n")), 7,
         "PROPERTYNUM"},
        {"picture name of 64", Form("", Panel("P", "    NameGr = '" + longName + "'\n")), 7, "too long name"},
        {"form without Position lower than 27", "object F: TForm\n Left = 0\n Top = 0\n Width = 9\n Height = 26\nend\n",
         1, "lower than 27"},
        {"label colour above 255",
         Form("", "  object L: TSimpleLabel\n Left = 0\n Top = 0\n Width = 9\n Height = 9\n CRed = 256\n end\n"), 7,
         "0..255"},
        {"GrCount above 100",
         Form("", "  object A: TGrAnim\n Left = 0\n Top = 0\n Width = 9\n Height = 9\n NameGr = 'anim00.bmp'\n"
                  " GrCount = 101\n end\n"),
         7, "GrCount"},
        {"negative timing item",
         Form("", "  object A: TGrAnim\n Left = 0\n Top = 0\n Width = 9\n Height = 9\n NameGr = 'anim00.bmp'\n"
                  " GrCount = 1\n TimingAnim.Strings = (\n '-5')\n end\n"),
         7, "timing item"},
        {"timings summing to 2^31",
         Form("", "  object A: TGrAnim\n Left = 0\n Top = 0\n Width = 9\n Height = 9\n NameGr = 'anim00.bmp'\n"
                  " GrCount = 1\n TimingAnim.Strings = (\n '2147483647'\n '1')\n end\n"),
         7, "2^31"},
        {"stray byte in a caption",
         Form("", "  object L: TSimpleLabel\n Left = 0\n Top = 0\n Width = 9\n Height = 9\n Caption = 'a'x\n end\n"),
         7, "stray"},
        {"code above 65535",
         Form("", "  object L: TSimpleLabel\n Left = 0\n Top = 0\n Width = 9\n Height = 9\n Caption = #65536\n end\n"),
         7, "65535"},
        {"lone surrogate",
         Form("", "  object L: TSimpleLabel\n Left = 0\n Top = 0\n Width = 9\n Height = 9\n Caption = #55357\n end\n"),
         7, "convert error"},
        {"negative digit count",
         Form("", "  object N: TGrNum\n Left = 0\n Top = 0\n Width = 9\n Height = 9\n Digit = -1\n Bmp0 = 'n0.bmp'\n"
                  " end\n"),
         7, "0 > digit"},
    };
    for (const Case& c : cases) {
        Loaded l = Load(c.text);
        EXPECT_FALSE(l.ok) << c.what;
        EXPECT_EQ(l.root, nullptr) << c.what;
        EXPECT_EQ(l.report.iFailLine, c.line) << c.what;
        // Matched as a substring, so the wording around the key phrase can change without touching
        // the table.
        EXPECT_NE(l.report.reason.find(c.reason), std::string::npos) << c.what << ": " << l.report.reason;
        // The report lists no objects after a refusal, even where the form's own properties were
        // read without fault before a nested object failed.
        EXPECT_TRUE(l.report.vObjects.empty()) << c.what;
    }
}

TEST(BcbLoader, RefusesWhatGoesBeyondItsBounds)
{
    std::string many = "object F: TForm\n Left = 0\n Top = 0\n Width = 9\n Height = 99\n";
    // Siblings closed one by one keep the depth at two, so it is the object count that runs over:
    // with the form there are BCBLOADER_OBJECT_MAX + 1 objects.
    for (int i = 0; i < BCBLOADER_OBJECT_MAX; ++i)
        many += " object G" + std::to_string(i) + ": TGameLabel\n Left = 0\n Top = 0\n Width = 1\n Height = 1\n end\n";
    many += "end\n";
    Loaded l = Load(many);
    EXPECT_FALSE(l.ok);
    EXPECT_NE(l.report.reason.find("2048"), std::string::npos);

    std::string deep = "object F: TForm\n Left = 0\n Top = 0\n Width = 9\n Height = 99\n";
    // Starts at 1 because the form is the first level. No end is written, so each object opens
    // inside the one before it, 15 levels below the form. The load that follows also shows that
    // objects still open when the text runs out are accepted.
    for (int i = 1; i < BCBLOADER_NEST_MAX; ++i)
        deep += "object G" + std::to_string(i) + ": TGameLabel\n Left = 0\n Top = 0\n Width = 1\n Height = 1\n";
    EXPECT_TRUE(Load(deep).ok) << "16 levels";
    // Opens inside the innermost object and makes the 17th level.
    deep += "object H: TGameLabel\n Left = 0\n Top = 0\n Width = 1\n Height = 1\n";
    l = Load(deep);
    EXPECT_FALSE(l.ok);
    EXPECT_NE(l.report.reason.find("16"), std::string::npos);

    EXPECT_FALSE(Load(std::string(BCBLOADER_FILE_MAX + 1, ' ')).ok);
}

TEST(BcbLoader, BuildsTheTreeAsTheFileLaysItOut)
{
    // Brings together spellings that are easy to misread: an unknown class on the first line, a
    // picture name with a blank in it, one without quotes, a list item spelled like the closing
    // word, and a second root after the first has closed.
    const std::string text = "object Fm: TWhatever\n"
                             "  Left = 100\n  Top = 50\n  Width = 400\n  Height = 327\n"
                             "  object PNL_a: TGrPanel\n    Left = -5\n    Top = 20\n    Width = 30\n    Height = 40\n"
                             "    NameGr = 'pnl_back.bmp'\n"
                             "    object BTN_x: TGrSButton\n      Left = 1\n      Top = 2\n      Width = 3\n"
                             "      Height = 4\n      NameNormalGr = 'b 0.bmp'\n      GroupIx = 2\n"
                             "      Checked = True\n      PushCheck = notOFF\n      GameParam.Strings = (\n"
                             "        '12'\n        'end'\n        'a12'\n        'word')\n    end\n"
                             "  end\n"
                             "  object PNL_b: TGrPanel\n    Left = 0\n    Top = 0\n    Width = 1\n    Height = 1\n"
                             "    NameGr = ok.bmp\n  end\n"
                             "end\n"
                             "object Later: TForm\n";
    Loaded l = Load(text);
    ASSERT_TRUE(l.ok) << l.report.reason;
    CBcbForm* form = l.root->AsForm();
    ASSERT_NE(form, nullptr) << "an unknown class on the first line is a form";
    EXPECT_STREQ(form->GetFullName(), "Fm_Fm");
    EXPECT_EQ(form->GetRect().left, 0) << "no Position: at the origin";
    // 327 - 27 = 300. The first test refuses a form without Position when its height is below that
    // same 27.
    EXPECT_EQ(form->GetHeight(), 300) << "less the caption bar";

    auto* a = dynamic_cast<CBcbGrPanelDraw*>(form->Child());
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->GetFullName(), "Fm_PNL_a");
    EXPECT_STREQ(a->GetName(), "TGrPanel");
    EXPECT_EQ(a->GetRect().left, -5);
    EXPECT_STREQ(a->GetGrName(0), "pnl_back.bmp");
    EXPECT_TRUE(a->IsVisible());
    EXPECT_FALSE(a->IsDisabled());
    EXPECT_EQ(a->GetId(), -1);

    auto* btn = dynamic_cast<CBcbGrSButtonDraw*>(a->Child());
    ASSERT_NE(btn, nullptr);
    EXPECT_STREQ(btn->GetGrName(0), "0.bmp") << "the last run of word characters";
    EXPECT_EQ(btn->GetGroupIx(), 2);
    EXPECT_EQ(btn->IsChecked(), 1);
    EXPECT_EQ(btn->IsKeepChecked(), 1);
    // The second argument is what comes back when there is no number to give. It tells an item
    // without digits, or one past the list, from 'a12', which has digits but starts with a letter
    // and so reads as 0.
    EXPECT_EQ(btn->GetGameParam(0, -1), 12);
    EXPECT_STREQ(btn->GetGameString(1), "end") << "an item 'end' is an item";
    EXPECT_EQ(btn->GetGameParam(2, -1), 0) << "a leading letter reads as 0";
    EXPECT_EQ(btn->GetGameParam(3, -1), -1) << "no digits";
    EXPECT_EQ(btn->GetGameParam(4, -1), -1) << "beyond the list";

    // Had the item 'end' closed the button, the button's own end would have closed PNL_a and
    // PNL_a's end the form. PNL_b would then lie past the root, and Next() would be null.
    auto* b = dynamic_cast<CBcbGrPanelDraw*>(a->Next());
    ASSERT_NE(b, nullptr) << "the list's 'end' item did not close the button";
    EXPECT_STREQ(b->GetGrName(0), "ok.bmp");
    EXPECT_EQ(form->Next(), nullptr) << "nothing after the root's end";
    ASSERT_EQ(l.report.vObjects.size(), 4u);
    EXPECT_EQ(l.report.vObjects[2].iLine, 12);
}

TEST(BcbLoader, KeepsAPositionedFormWhereItStands)
{
    Loaded l = Load(Form("", ""));
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.root->GetHeight(), 300);
    // The same numbers as in the tree test, where the missing Position line moved the form to the
    // origin and cut its height. Here the line keeps 100, 50 and 327, and poScreenCenter does not
    // make the loader centre anything.
    l = Load("object F: TForm\n Left = 100\n Top = 50\n Width = 400\n Height = 327\n Position = poScreenCenter\nend\n");
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.root->GetRect().left, 100);
    EXPECT_EQ(l.root->GetRect().top, 50);
    EXPECT_EQ(l.root->GetHeight(), 327);
}

TEST(BcbLoader, ReadsEachClassItsOwnWay)
{
    Loaded l = Load(Form("", "  object ANM_a: TGrAnim\n Left = 0\n Top = 0\n Width = 9\n Height = 9\n"
                             " NameGr = 'turn_c00.bmp'\n GrCount = 3\n"
                             " TimingInterval.Strings = (\n   '100'\n   '250'\n   '400')\n"
                             " TimingAnim.Strings = (\n   '1')\n end\n"
                             "  object NUM_a: TGrNum\n Left = 0\n Top = 0\n Width = 9\n Height = 9\n Digit = 7\n"
                             " Bmp0 = 'num_s0.bmp'\n end\n"
                             "  object NUM_b: TGrNum\n Left = 0\n Top = 0\n Width = 9\n Height = 9\n Digit = 0\n"
                             " Bmp0 = '0.bmp'\n end\n"
                             "  object TXT_a: TSimpleLabel\n Left = 0\n Top = 0\n Width = 300\n Height = 9\n"
                             " CRed = 10\n CGreen = 20\n CBlue = 30\n FontSize = s12\n FontType = FChrMsg\n"
                             " Caption = 'ab'#12354'c' \n end\n"
                             "  object DRG: TGrDragPanel\n Left = 0\n Top = 0\n Width = 9\n Height = 9\n"
                             " NameGr = 'd.bmp'\n Cursor = crSizeNWSE\n end\n"));
    ASSERT_TRUE(l.ok) << l.report.reason << " at " << l.report.iFailLine;
    auto* anim = dynamic_cast<CBcbGrAnimDraw*>(Find(l.root.get(), "F_ANM_a"));
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->GetGrCount(), 3);
    EXPECT_STREQ(anim->GetFrameName(0), "turn_c00.bmp");
    // Frame names count up from the number in the first one and keep its two digits: 00 plus 2
    // gives 02.
    EXPECT_STREQ(anim->GetFrameName(2), "turn_c02.bmp");
    EXPECT_EQ(anim->GetIntervals(), (std::vector<int32_t> {100, 250, 400}));
    // One time for three frames loads without complaint, so the list need not be as long as
    // GrCount.
    EXPECT_EQ(anim->GetFrameTimes(), (std::vector<int32_t> {1}));

    auto* num = dynamic_cast<CBcbGrNumDraw*>(Find(l.root.get(), "F_NUM_a"));
    ASSERT_NE(num, nullptr);
    // 7 is dropped and the field stays at 2, whereas -1 refuses the whole load and 0, as in NUM_b,
    // is taken as it is.
    EXPECT_EQ(num->GetDigit(), 2) << "a count above 5 is ignored";
    // The digit takes the place of the 0 before the extension, so num_s0 turns into num_s7 and a
    // bare 0.bmp into 3.bmp.
    EXPECT_STREQ(num->GetDigitName(7), "num_s7.bmp");
    auto* plain = dynamic_cast<CBcbGrNumDraw*>(Find(l.root.get(), "F_NUM_b"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetDigit(), 0);
    EXPECT_STREQ(plain->GetDigitName(3), "3.bmp");

    auto* label = dynamic_cast<CBcbSimpleLabelDraw*>(Find(l.root.get(), "F_TXT_a"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetFontSize(), 12);
    const TEXTDRAW& rec = label->GetRecords().front();
    EXPECT_STREQ(rec.text, "abあc") << "a trailing blank is no fault";
    // Red sits in the low byte, then green, then blue: 10 + 20 x 256 + 30 x 65536 = 1971210.
    EXPECT_EQ(rec.color, 10u | 20u << 8 | 30u << 16) << "the colour applies before the caption";
    EXPECT_EQ(rec.fontType, 1);
    EXPECT_EQ(rec.fontSize, 12);

    auto* drag = dynamic_cast<CBcbGrDragPanelDraw*>(Find(l.root.get(), "F_DRG"));
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->GetCursorId(), CURSOR_SIZENWSE);
}

TEST(BcbLoader, ConvertsLiterals)
{
    struct Case {
        // A row of quoted runs and # codes, with blanks between them skipped. A doubled quote is
        // no escape: it ends one run and starts the next, so 'it''s' loses its apostrophe. In
        // Shift_JIS the second byte of ソ is 0x5C, the backslash, and it must come through as part
        // of the character. 56320 is 0xDC00, a low surrogate with no partner.
        const char* literal;
        const char* out;  // null: refused
    } cases[] = {
        {"'ab'#12354'c'", "abあc"},
        {"#13#10", "\r\n"},
        {"''", ""},
        {"'it''s'", "its"},
        {"'a' #66 ", "aB"},
        {"'ソ'", "ソ"},
        {"#65535x", nullptr},
        {"#99999", nullptr},
        {"#56320", nullptr},
        {"'a'-", nullptr},
    };
    for (const Case& c : cases) {
        char out[64];
        const int ok = CBcbWin::ConvDFMStrToSJIS(c.literal, out, sizeof out);
        EXPECT_EQ(ok, c.out ? 1 : 0) << c.literal;
        // After a refusal the buffer is not looked at, so these cases fix nothing about what it
        // holds.
        if (c.out) {
            EXPECT_STREQ(out, c.out) << c.literal;
        }
    }
}

// Gives each test its own program folder with a DAT directory, a reset key and log, and an empty
// desktop for forms to be attached to.
class LoadDFMFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        PlatSetProgramFolder(folder.Path().c_str());
        std::filesystem::create_directories(folder.File("DAT"));
        DataKeyReset();
        g_Log.Reset();
        desktop.Create("_desktop_", "_desktop_", 0, 0, 800, 600, 0, 0);
    }
    // Runs before the members are destroyed, so the log is reset while the temporary folder still
    // exists.
    void TearDown() override { g_Log.Reset(); }
    void WriteForm(const char* name, std::string text)
    {
        // The key is applied in place, which is why text is taken by value.
        StrApplyKey(text.data(), text.size(), DataKeyGet());
        PlatWriteWholeFile((std::string("DAT\\") + name + ".dfd").c_str(), text.data(), text.size());
    }
    std::string LogText()
    {
        const std::vector<uint8_t> bytes = ReadBytes(folder.File("Lumbrook.log"));
        return std::string(bytes.begin(), bytes.end());
    }
    // Declared before desktop and so destroyed after it.
    TempProgramFolder folder {"bcbloader"};
    CBcbDesktopDraw desktop;
};

TEST_F(LoadDFMFileTest, AttachesTheFormAndLinksItsRelations)
{
    // The button comes before the panel it names, so the relation cannot be resolved at the moment
    // the button is read. The name is written without the form's prefix.
    WriteForm("ok", Form("", "  object BTN_a: TGrSButton\n Left = 0\n Top = 0\n Width = 9\n Height = 9\n"
                             " Relation = PNL_b\n end\n" +
                                 Panel("PNL_b", "    NameGr = 'x.bmp'\n")));
    // Static so that a lambda without captures can write to it and still be passed as a plain
    // function.
    static CBcbWin* sender = nullptr;
    ASSERT_EQ(LoadDFMFile("ok", [](CBcbWin* w, int) { sender = w; }, &desktop), 1);
    CBcbForm* form = desktop.Child()->AsForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Parent(), &desktop);
    CBcbWin* btn = form->Child();
    EXPECT_EQ(btn->GetRelation(), btn->Next()) << "a relation may name a later object";
    // Hands the form the click message directly, with no input involved; the callback given to
    // LoadDFMFile has to receive the button as its sender.
    form->GetMsg(btn, BCBMSG_LCLICK);
    EXPECT_EQ(sender, btn);
}

TEST_F(LoadDFMFileTest, AFailedLoadLeavesNothingAndSaysWhereAndWhy)
{
    // The text is well formed, and its one fault is a relation to an object that does not exist.
    // This fails later than a parse error, with the form already attached, so the load has to take
    // it off the desktop again.
    WriteForm("norel", Form("", "  object BTN_a: TGrSButton\n Left = 0\n Top = 0\n Width = 9\n Height = 9\n"
                                " Relation = PNL_none\n end\n"));
    EXPECT_EQ(LoadDFMFile("norel", nullptr, &desktop), 0);
    EXPECT_EQ(desktop.Child(), nullptr) << "the attached form went again";
    WriteForm("broken", Form("", Panel("P", "")));
    EXPECT_EQ(LoadDFMFile("broken", nullptr, &desktop), 0);
    EXPECT_EQ(LoadDFMFile("missing", nullptr, &desktop), 0);
    EXPECT_EQ(LoadDFMFile("ok", nullptr, nullptr), 0);

    // Read once after all the loads; the bracketed path tells which file a message belongs to, and
    // for broken.dfd the line of the panel follows it.
    const std::string log = LogText();
    EXPECT_NE(log.find("[DAT\\norel.dfd]"), std::string::npos) << log;
    EXPECT_NE(log.find("relation not found"), std::string::npos) << log;
    EXPECT_NE(log.find("[DAT\\broken.dfd] 7"), std::string::npos) << log;
    EXPECT_NE(log.find("PROPERTYNUM"), std::string::npos) << log;
    EXPECT_NE(log.find("[DAT\\missing.dfd]"), std::string::npos) << log;
}
