/*
 * Checks how game paths become real ones: backslashes, any letter case and Shift-JIS names are
 * resolved against a temporary program folder, and paths leading out of it are refused. Reading,
 * writing and existence checks are tried through the same lookup. The text tests cover the
 * Shift-JIS conversion that file names depend on.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "plat_file.h"
#include "plat_text.h"

namespace fs = std::filesystem;

namespace {
// Test sources are compiled with Shift-JIS literals; u8 literals stay UTF-8.
std::string Utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }
}  // namespace

class ResolverTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running side by side out of each other's folders.
        root = fs::temp_directory_path() / ("orv_resolver_" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "DAT");
        fs::create_directories(root / "snd");
        std::ofstream(root / "DAT" / "Pack00.HED") << "x";
        std::ofstream(root / "snd" / "orv_001.wav") << "y";
        PlatSetProgramFolder(root.c_str());
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

TEST_F(ResolverTest, MatchesEachComponentWithoutRegardToCase)
{
    // The rows mix both separators, relative and absolute paths, and doubled separators. The
    // missing new.txt still resolves, keeping the name as given inside the folder's real spelling,
    // so that a file can be created there.
    const struct {
        std::string in;
        fs::path want;
    } cases[] = {
        {"DAT\\pack00.hed", root / "DAT" / "Pack00.HED"},
        {"dat\\PACK00.hed", root / "DAT" / "Pack00.HED"},
        {"SND/ORV_001.WAV", root / "snd" / "orv_001.wav"},
        {root.string() + "/DAT\\pack00.hed", root / "DAT" / "Pack00.HED"},
        {root.string() + "\\dat\\pack00.hed", root / "DAT" / "Pack00.HED"},
        {"DAT\\new.txt", root / "DAT" / "new.txt"},
        {".\\DAT\\\\pack00.hed", root / "DAT" / "Pack00.HED"},
    };
    for (const auto& c : cases) {
        std::string real;
        ASSERT_TRUE(PlatResolvePath(c.in.c_str(), real)) << c.in;
        EXPECT_EQ(fs::path(real), c.want) << c.in;
    }
}

TEST_F(ResolverTest, NeverLeavesTheProgramFolder)
{
    // Absolute paths are accepted only below the program folder, and a path may not climb above it
    // even after first going down into DAT.
    for (const char* bad : {"..\\x", "DAT\\..\\..\\etc\\passwd", "/etc/passwd", "\\etc\\passwd"}) {
        std::string real;
        EXPECT_FALSE(PlatResolvePath(bad, real)) << bad;
    }
}

TEST_F(ResolverTest, TrailByte5CIsNoSeparator)
{
    // "ソ" is 0x83 0x5C in Shift-JIS: one component, converted to UTF-8 on disk.
    std::ofstream(root / "DAT" / Utf8(u8"ソ.txt")) << "z";
    std::string real;
    ASSERT_TRUE(PlatResolvePath("DAT\\\x83\x5C.txt", real));
    EXPECT_EQ(fs::path(real), root / "DAT" / Utf8(u8"ソ.txt"));
    // Only the letters are matched without case; 0x5C must stay the second half of its character
    // here too.
    EXPECT_TRUE(PlatFileExists("dat\\\x83\x5C.TXT"));
}

TEST_F(ResolverTest, AtomicWriteReplacesWholeFile)
{
    ASSERT_TRUE(PlatWriteFileAtomic("save.dat", "abc", 3));
    // The other spelling must hit the same file, and the shorter content must leave no tail: "de",
    // not "dec".
    ASSERT_TRUE(PlatWriteFileAtomic("SAVE.DAT", "de", 2));
    std::vector<uint8_t> got;
    ASSERT_TRUE(PlatReadWholeFile("save.dat", got));
    EXPECT_EQ(std::string(got.begin(), got.end()), "de");
    EXPECT_FALSE(fs::exists(root / "save.dat.tmp"));
}

TEST(PlatText, ConvertsCp932BothWays)
{
    EXPECT_EQ(PlatSjisToUtf8("\x83\x66\x83\x62\x83\x4C"), Utf8(u8"デッキ"));
    EXPECT_EQ(PlatUtf8ToSjis(Utf8(u8"デッキ")), "デッキ");
    // Half-width katakana take a single byte each in Shift-JIS.
    EXPECT_EQ(PlatSjisToUtf8("\xB1\xB2"), Utf8(u8"ｱｲ"));
    // A lead byte with nothing after it becomes a question mark; reading on for its second half
    // would pass the end.
    EXPECT_EQ(PlatSjisToUtf8("a\x83"), "a?");
}
