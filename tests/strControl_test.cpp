/*
 * Tests the line list StrControl, its static text helpers, the keyed file format and the CSV
 * table. Most cases put text in through LoadFromMem, Add or SplitStr and compare the resulting
 * lines as a vector. Text may hold double-byte characters whose second byte looks like ASCII, so
 * many inputs use such bytes to show that splitting works on whole characters. StrFileTest adds a
 * temporary program folder and resets the global data key around each test, since saving and
 * loading must use the same key.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "csvTool.h"
#include "dataKey.h"
#include "plat_file.h"
#include "strControl.h"

namespace fs = std::filesystem;

namespace {

// Copies the lines so that two lists can be compared in one assertion.
std::vector<std::string> Lines(const StrControl& s)
{
    std::vector<std::string> v;
    for (int i = 0; i < s.GetStringNum(); i++) v.push_back(s.GetLine(i));
    return v;
}

using V = std::vector<std::string>;

TEST(StrControl, SplitsLinesAtEveryKindOfLineEnd)
{
    // A final line end does not open another line, yet empty text still gives one empty line. In
    // the last case 0x83 is a lead byte: with 0x5C it forms one character, but before a line feed
    // it stands alone and the line still ends there.
    const struct {
        std::string text;
        V strip;
        V keep;
    } cases[] = {
        {"ab\r\ncd\r\n", {"ab", "cd"}, {"ab\r\n", "cd\r\n"}},
        {"ab\n\ncd", {"ab", "", "cd"}, {"ab\n", "\n", "cd"}},
        // A lone carriage return is one line end; the next line keeps its first byte.
        {"ab\rcd\rx", {"ab", "cd", "x"}, {"ab\r", "cd\r", "x"}},
        {"ab\r\rcd", {"ab", "", "cd"}, {"ab\r", "\r", "cd"}},
        {"no end", {"no end"}, {"no end"}},
        {"", {""}, {""}},
        {"\r\n", {""}, {"\r\n"}},
        // A trail byte is never a line end, and a lead byte never takes a line end with it.
        {"\x83\x5C\x83\x8D\n\x83\ny", {"\x83\x5C\x83\x8D", "\x83", "y"}, {"\x83\x5C\x83\x8D\n", "\x83\n", "y"}},
    };
    for (const auto& c : cases) {
        StrControl s;
        // The third argument chooses between dropping the line ends (1) and keeping them (0). The
        // second load reuses the object, so it also shows that loading replaces the old lines.
        ASSERT_EQ(s.LoadFromMem(c.text.data(), static_cast<int>(c.text.size()), 1), 1);
        EXPECT_EQ(Lines(s), c.strip) << c.text;
        ASSERT_EQ(s.LoadFromMem(c.text.data(), static_cast<int>(c.text.size()), 0), 1);
        EXPECT_EQ(Lines(s), c.keep) << c.text;
    }
}

TEST(StrControl, AddsAndReplacesLines)
{
    StrControl s;
    ASSERT_EQ(s.Add("one"), 1);
    ASSERT_EQ(s.Add("two"), 1);
    EXPECT_EQ(s.ReplaceLine(1, "zwei"), 1);
    // Valid indexes run from 0 to one less than the count. An index outside them or a null text
    // returns 0 and leaves the list as it was.
    EXPECT_EQ(s.ReplaceLine(2, "drei"), 0);
    EXPECT_EQ(s.ReplaceLine(-1, "null"), 0);
    EXPECT_EQ(s.ReplaceLine(0, nullptr), 0);
    EXPECT_EQ(Lines(s), (V{"one", "zwei"}));
    EXPECT_EQ(s.GetLine(2), nullptr);
    s.Clear();
    EXPECT_EQ(s.GetStringNum(), 0);
}

TEST(StrControl, SplitsCellsWithQuotesAndEscapes)
{
    auto esc = [](char c) { return c; };
    // A doubled quote inside a cell stands for one quote. isEsc recognises the pair from a
    // character and the one after it, and esc gives the character to store, here the same one.
    auto isEsc = [](char c, char next) { return c == '"' && next == '"'; };
    // In the second case the outer quotes are dropped and each inner pair becomes one quote,
    // giving say "hi". Two delimiters make three cells, and an empty line makes one. Quotes may
    // also open in the middle of a cell: the comma in c,d is then plain text and the parts join to
    // abc,de.
    const struct {
        std::string line;
        char delimiter;
        V cells;
    } cases[] = {
        {"a,\"b,c\",d", ',', {"a", "b,c", "d"}},
        {"\"say \"\"hi\"\"\"", ',', {"say \"hi\""}},
        {"", ',', {""}},
        {",,", ',', {"", "", ""}},
        {"ab\"c,d\"e", ',', {"abc,de"}},
        // 0x5C is the trail byte of "ソ": no separator.
        {"\x83\x5C\\x", '\\', {"\x83\x5C", "x"}},
    };
    for (const auto& c : cases) {
        StrControl out;
        ASSERT_EQ(StrControl::SplitStr(c.line.c_str(), out, c.delimiter, '"', '"', esc, isEsc), 1) << c.line;
        EXPECT_EQ(Lines(out), c.cells) << c.line;
    }
    StrControl out;
    // Null text, a zero delimiter and a missing callback are each refused with 0.
    EXPECT_EQ(StrControl::SplitStr(nullptr, out, ',', '"', '"', esc, isEsc), 0);
    EXPECT_EQ(StrControl::SplitStr("a", out, 0, '"', '"', esc, isEsc), 0);
    EXPECT_EQ(StrControl::SplitStr("a", out, ',', '"', '"', nullptr, isEsc), 0);
}

TEST(StrControl, ExtractsWordsByCharacterRanges)
{
    // The ranges are a flat list of low and high pairs; a single character is written as a pair
    // with itself, such as '-' to '-'.
    const std::vector<char> ranges = {'0', '9', '-', '-', 'A', 'Z', '.', '.', '_', '_', 'a', 'z'};
    StrControl words;
    // "ア" (0x83 0x41) holds an 'A' as trail byte, which must not start a word.
    ASSERT_EQ(StrControl::ExtractWord("  Left = -12\x83\x41x.y_z ", words, ranges), 1);
    EXPECT_EQ(Lines(words), (V{"Left", "-12", "x.y_z"}));
    // A lone entry without its partner matches nothing, and neither does a pair in reverse order.
    // The last check relies on signed bytes: 0x90 is -112, which lies between -128 and 0.
    EXPECT_FALSE(StrControl::InMultiRangeLetter('a', {'a'}));
    EXPECT_FALSE(StrControl::InMultiRangeLetter('a', {'z', 'a'}));
    EXPECT_TRUE(StrControl::InRangeLetter('\x90', '\x80', '\x00'));
}

TEST(StrControl, MidTakesWholeCharactersWhenAsked)
{
    char out[16];
    const char* two = "\x83\x41\x83\x43";  // two double-byte characters
    // Start and length count bytes. Three bytes from 0 would cut the second character in half, so
    // just the first is copied. Starting at 1 lands on a trail byte, so copying begins with the
    // next whole character.
    ASSERT_EQ(StrControl::Mid(two, out, 0, 3, true), 1);
    EXPECT_STREQ(out, "\x83\x41");
    ASSERT_EQ(StrControl::Mid(two, out, 1, 4, true), 1);
    EXPECT_STREQ(out, "\x83\x43");
    ASSERT_EQ(StrControl::Mid("abcdef", out, 2, 3, false), 1);
    EXPECT_STREQ(out, "cde");
    // A length past the end is cut to what is there. Starting exactly at the end is valid and
    // gives an empty string, while starting beyond it returns 0.
    ASSERT_EQ(StrControl::Mid("abc", out, 1, 10, false), 1);
    EXPECT_STREQ(out, "bc");
    ASSERT_EQ(StrControl::Mid("abc", out, 3, 2, false), 1);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(StrControl::Mid("abc", out, 4, 1, false), 0);
    EXPECT_EQ(StrControl::Mid(nullptr, out, 0, 1, false), 0);
}

TEST(StrControl, SkipZeroAndLastChar)
{
    EXPECT_STREQ(StrControl::SkipZero("007"), "7");
    // The last zero is kept, so a number made of zeros does not turn into an empty string.
    EXPECT_STREQ(StrControl::SkipZero("000"), "0");
    EXPECT_STREQ(StrControl::SkipZero("0"), "0");
    EXPECT_STREQ(StrControl::SkipZero(""), "");
    const char* text = "ab\x83\x5C";
    // The result points at the lead byte of the final double-byte character, not at its 0x5C. For
    // an empty string it is the string itself.
    EXPECT_EQ(StrControl::GetLastChar(text), text + 2);
    const char* ab = "ab";
    EXPECT_EQ(StrControl::GetLastChar(ab), ab + 1);
    const char* empty = "";
    EXPECT_EQ(StrControl::GetLastChar(empty), empty);
    EXPECT_TRUE(StrControl::IsCommentLine("// x"));
    EXPECT_FALSE(StrControl::IsCommentLine("/x"));
}

class StrFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the name keeps test programs running at the same time out of each
        // other's folder.
        root = fs::temp_directory_path() / ("orv_str_" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "DAT");
        PlatSetProgramFolder(root.c_str());
        DataKeyReset();
    }
    void TearDown() override
    {
        // The key is global, so one set by a test would otherwise carry over to the next.
        DataKeyReset();
        fs::remove_all(root);
    }
    fs::path root;
};

TEST_F(StrFileTest, KeyedFilesReadOnlyWithTheirKey)
{
    StrControl s;
    s.Add("object Form1: TForm");
    s.Add("end");
    ASSERT_EQ(s.SaveToFile("DAT\\test.dfd", DataKeyGet()), 1);
    std::vector<uint8_t> raw;
    ASSERT_TRUE(PlatReadWholeFile("dat\\TEST.dfd", raw));
    // 19 characters and 3 characters, each with a two-byte line end: 21 + 5 = 26. Keying changes
    // the bytes but not the length.
    ASSERT_EQ(raw.size(), 26u);
    EXPECT_EQ(raw[0], 'o' ^ DATAKEY_DEFAULT[0]);
    EXPECT_EQ(raw[11], '1' ^ DATAKEY_DEFAULT[0]);  // the key repeats from its first character

    StrControl plain;
    // Loading without the key still reports success; just the text comes out wrong, so callers
    // cannot use the result to detect a wrong key.
    ASSERT_EQ(plain.LoadFromFile("DAT\\test.dfd", 1), 1);
    EXPECT_NE(plain.GetLine(0), std::string("object Form1: TForm"));
    StrControl keyed;
    ASSERT_EQ(keyed.LoadFromFile("DAT\\test.dfd", DataKeyGet(), 1), 1);
    EXPECT_EQ(Lines(keyed), (V{"object Form1: TForm", "end"}));

    // A data set keyed with another key reads once that key is set.
    ASSERT_EQ(s.SaveToFile("DAT\\other.dfd", "OtherKey123"), 1);
    ASSERT_EQ(DataKeySet("OtherKey123"), 1);
    ASSERT_EQ(keyed.LoadFromFile("DAT\\other.dfd", DataKeyGet(), 1), 1);
    EXPECT_EQ(Lines(keyed), (V{"object Form1: TForm", "end"}));
    // A refused key, whether it holds characters that are not allowed or is empty, leaves the
    // current one in force.
    EXPECT_EQ(DataKeySet("bad key!"), 0);
    EXPECT_EQ(DataKeySet(""), 0);
    EXPECT_STREQ(DataKeyGet(), "OtherKey123");
}

TEST_F(StrFileTest, LoadsAndSavesPlainFiles)
{
    StrControl s;
    EXPECT_EQ(s.LoadFromFile("DAT\\missing.txt", 1), 0);
    EXPECT_EQ(s.SaveToFile("DAT\\empty.txt", DataKeyGet()), 0);  // no lines, no file
    EXPECT_FALSE(PlatFileExists("DAT\\empty.txt"));
    // An empty file loads as one empty line, the same as empty text in memory, and differs from a
    // missing file, which returns 0.
    ASSERT_TRUE(PlatWriteWholeFile("DAT\\zero.txt", "", 0));
    ASSERT_EQ(s.LoadFromFile("DAT\\zero.txt", 1), 1);
    EXPECT_EQ(Lines(s), (V{""}));
    // Without this the empty line just loaded would be saved ahead of "a".
    s.Clear();
    s.Add("a");
    s.Add("b");
    ASSERT_EQ(s.SaveToFile("DAT\\out.txt"), 1);
    std::vector<uint8_t> raw;
    ASSERT_TRUE(PlatReadWholeFile("DAT\\out.txt", raw));
    EXPECT_EQ(std::string(raw.begin(), raw.end()), "a\r\nb\r\n");
}

TEST(CsvTool, BuildsARectangularTable)
{
    const std::string text = "a,\"b,c\",\"x\"\"y\"\r\n1,2,3,4,5\r\nonly\r\n";
    CCsvTool csv;
    ASSERT_EQ(csv.LoadFromMem(text.data(), static_cast<int>(text.size()), 1), 1);
    // The widest row, 1 to 5, sets the column count for the whole table. Shorter rows are filled
    // with empty cells, so a cell inside the table gives "" and one outside it gives a null
    // pointer.
    EXPECT_EQ(csv.GetStringNum(), 3);
    EXPECT_EQ(csv.GetColumnNum(), 5);
    EXPECT_STREQ(csv.GetCellStr(0, 1), "b,c");
    EXPECT_STREQ(csv.GetCellStr(0, 2), "x\"y");
    EXPECT_STREQ(csv.GetCellStr(0, 4), "");
    EXPECT_STREQ(csv.GetCellStr(2, 0), "only");
    EXPECT_STREQ(csv.GetCellStr(2, 4), "");
    EXPECT_EQ(csv.GetCellStr(2, 5), nullptr);
    EXPECT_EQ(csv.GetCellStr(3, 0), nullptr);
    EXPECT_EQ(csv.GetCellStr(-1, 0), nullptr);
    // A load replaces the whole table.
    ASSERT_EQ(csv.LoadFromMem("// note", 7, 1), 1);
    // A line that looks like a comment is kept as an ordinary cell, and the old five columns are
    // gone.
    EXPECT_EQ(csv.GetColumnNum(), 1);
    EXPECT_STREQ(csv.GetCellStr(0, 0), "// note");
    csv.Clear();
    EXPECT_EQ(csv.GetColumnNum(), 0);
    EXPECT_EQ(csv.GetCellStr(0, 0), nullptr);
}

}  // namespace
