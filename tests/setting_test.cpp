/*
 * Checks the ini functions and the settings store built on them against real files in a temporary
 * program folder. The PlatIni tests write a file as raw text, call the function, then compare
 * either the returned value or the file's full contents byte for byte. The SettingTest cases go
 * through the global g_Setting, so SetUp points it back at its default file before each one. The
 * option flags are global as well, and their mask for the current run is cleared before and after
 * each case.
 */
#include <gtest/gtest.h>

#include <string>

#include "card_fixture.h"
#include "plat_ini.h"
#include "setting.h"

namespace {

std::string ReadText(const std::string& path)
{
    const auto bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

void WriteText(const std::string& path, const std::string& text)
{
    WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// The buffer starts as "untouched", so a read that stores nothing shows up as a wrong value. The
// returned length must equal the stored text without its terminator. A size above 64 would overrun
// the buffer.
std::string Read(const char* section, const char* key, const char* def, size_t size = 64)
{
    char out[64] = "untouched";
    const size_t n = PlatIniRead("Lumbrook.ini", section, key, def, out, size);
    EXPECT_EQ(n, strlen(out));
    return out;
}

}  // namespace

TEST(PlatIni, ReadsWithoutRegardToCaseAndFallsBackToTheDefault)
{
    TempProgramFolder dir("ini_read");
    WriteText(dir.File("lumbrook.INI"),
              "; comment\r\n[other]\r\n001=99\r\n[ orv ]\r\n  001 = 7  \r\nKey=\"quoted\"\r\nempty=\r\n[ORV2]\r\nx=1");
    // Spaces around section names, keys and values are dropped, and so are the quotes around a
    // value. An empty value counts as found and wins over the default "5". Key x stands in [ORV2],
    // so asking for it in ORV must give the default: section names match whole, not by prefix. The
    // default " 6 " is trimmed too.
    const struct {
        const char* section;
        const char* key;
        const char* def;
        const char* want;
    } cases[] = {
        {"ORV", "001", "6", "7"},
        {"Orv", "KEY", "", "quoted"},
        {"ORV", "empty", "5", ""},
        {"ORV", "002", "0", "0"},
        {"ORV", "x", "none", "none"},
        {"ORV2", "X", "", "1"},
        {"missing", "001", " 6 ", "6"},
        {"other", "001", "", "99"},
    };
    for (const auto& c : cases) EXPECT_EQ(Read(c.section, c.key, c.def), c.want) << c.section << "/" << c.key;
    // The size includes the terminator: 4 leaves room for "quo", and 3 cuts the default to "ab".
    EXPECT_EQ(Read("ORV", "Key", "", 4), "quo");
    EXPECT_EQ(Read("ORV", "none", "abcdef", 3), "ab");
}

TEST(PlatIni, MissingFileGivesTheDefault)
{
    TempProgramFolder dir("ini_missing");
    EXPECT_EQ(Read("ORV", "001", "6"), "6");
}

TEST(PlatIni, WritesCreateWhatIsMissingAndKeepEveryOtherLine)
{
    TempProgramFolder dir("ini_write");
    const std::string path = dir.File("Lumbrook.ini");
    ASSERT_TRUE(PlatIniWrite("Lumbrook.ini", "ORV", "001", "6"));
    EXPECT_EQ(ReadText(path), "[ORV]\r\n001=6\r\n");
    // "orv" must find the existing [ORV] instead of adding a second section, and rewriting 001
    // must keep its place ahead of 002.
    ASSERT_TRUE(PlatIniWrite("Lumbrook.ini", "orv", "002", "1"));
    ASSERT_TRUE(PlatIniWrite("lumbrook.ini", "ORV", "001", "12"));
    EXPECT_EQ(ReadText(path), "[ORV]\r\n001=12\r\n002=1\r\n");

    // A new key goes after the section's last entry, ahead of the blank line that separates the
    // next section. Added lines take the line end the file already uses, and a last line without
    // one gets it first.
    const struct {
        std::string before;
        std::string after;
    } cases[] = {
        {"; mine\n[a]\nk=v\n\n[ORV]\n001 = 3\nz=9\n\n[b]\nq=1\n", "; mine\n[a]\nk=v\n\n[ORV]\n001=4\nz=9\n\n[b]\nq=1\n"},
        {"[ORV]\nz=9\n\n[b]\nq=1\n", "[ORV]\nz=9\n001=4\n\n[b]\nq=1\n"},
        {"[ORV]\nz=9", "[ORV]\nz=9\n001=4\n"},
        {"[a]\r\nk=v", "[a]\r\nk=v\r\n[ORV]\r\n001=4\r\n"},
        {"[ORV]\r\n", "[ORV]\r\n001=4\r\n"},
    };
    for (const auto& c : cases) {
        WriteText(path, c.before);
        ASSERT_TRUE(PlatIniWrite("Lumbrook.ini", "ORV", "001", "4"));
        EXPECT_EQ(ReadText(path), c.after) << c.before;
        EXPECT_EQ(Read("ORV", "001", ""), "4");
    }
}

class SettingTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_Setting.Init(nullptr);
        OptFlagsResetRun();
    }
    void TearDown() override { OptFlagsResetRun(); }
};

TEST_F(SettingTest, DefaultsWithoutAFileAndWriteBack)
{
    TempProgramFolder dir("setting_defaults");
    EXPECT_EQ(g_Setting.GetInt("ORV", "001", 6), 6);
    EXPECT_EQ(g_Setting.GetInt("ORV", "002", 0), 0);
    EXPECT_EQ(g_Setting.GetInt("ORV", "003", 1), 1);
    EXPECT_EQ(g_Setting.SetInt("ORV", "001", 5), 1);
    EXPECT_EQ(g_Setting.SetInt("ORV", "002", 1), 1);
    EXPECT_EQ(g_Setting.SetInt("ORV", "003", -2), 1);
    EXPECT_EQ(ReadText(dir.File("Lumbrook.ini")), "[ORV]\r\n001=5\r\n002=1\r\n003=-2\r\n");
    EXPECT_EQ(g_Setting.GetInt("orv", "001", 6), 5);
    EXPECT_EQ(g_Setting.GetInt("ORV", "003", 1), -2);
}

TEST_F(SettingTest, ValuesConvertFromTheirLeadingDigits)
{
    TempProgramFolder dir("setting_convert");
    // A key that exists but holds no number gives 0, not the default 6. Conversion stops at the
    // first character that does not fit, so "0x10" gives 0, and too large a value stops at
    // INT32_MAX.
    const struct {
        const char* text;
        int32_t want;
    } cases[] = {
        {"abc", 0},
        {"", 0},
        {"12abc", 12},
        {" +7", 7},
        {"-3", -3},
        {"0x10", 0},
        {"99999999999999999999", INT32_MAX},
        {"1234567890123456789012345678901234567890123456789012345678901234567890", INT32_MAX},
    };
    for (const auto& c : cases) {
        WriteText(dir.File("Lumbrook.ini"), std::string("[ORV]\n001=") + c.text + "\n");
        EXPECT_EQ(g_Setting.GetInt("ORV", "001", 6), c.want) << c.text;
    }
}

TEST_F(SettingTest, NamedFileAndUninitialisedStore)
{
    TempProgramFolder dir("setting_named");
    g_Setting.Init("Other");
    EXPECT_EQ(g_Setting.SetInt("S", "k", 3), 1);
    EXPECT_EQ(ReadText(dir.File("Other.ini")), "[S]\r\nk=3\r\n");
    // Without Init a store has no file: reads return the default and writes report 0.
    CSetting fresh;
    EXPECT_EQ(fresh.GetInt("S", "k", 42), 42);
    EXPECT_EQ(fresh.SetInt("S", "k", 1), 0);
}

TEST_F(SettingTest, AFailureOfThisRunIsNotWrittenBack)
{
    g_dwOptFlags = OPTFLAG_TEX32 | OPTFLAG_MUSIC | OPTFLAG_SOUND;
    // The mask hides music and sound from OptFlagsActive but leaves g_dwOptFlags at 7, the value
    // that would be saved.
    OptFlagsDisableForRun(OPTFLAG_MUSIC | OPTFLAG_SOUND);
    EXPECT_EQ(OptFlagsActive(), OPTFLAG_TEX32);
    EXPECT_EQ(g_dwOptFlags, 7u) << "the saved choice stays";
    g_dwOptFlags &= ~OPTFLAG_TEX32;
    EXPECT_EQ(OptFlagsActive(), 0u);
    // Lifting the mask brings back music and sound. TEX32 stays off because it was cleared in the
    // saved flags themselves.
    OptFlagsResetRun();
    EXPECT_EQ(OptFlagsActive(), OPTFLAG_MUSIC | OPTFLAG_SOUND);
    g_dwOptFlags = 6;
}
