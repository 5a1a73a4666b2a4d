/*
 * Checks the program log and the debug formatting helpers against real files in a temporary
 * folder. The log is one global object, so the fixture resets it before and after each test to
 * keep an open log from leaking into the next.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "card_fixture.h"
#include "log.h"

namespace {

std::string ReadText(const std::string& path)
{
    const auto bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

class LogTest : public testing::Test {
protected:
    void SetUp() override { g_Log.Reset(); }
    void TearDown() override { g_Log.Reset(); }
};

}  // namespace

TEST_F(LogTest, OpeningEmptiesThePreviousRunsLog)
{
    TempProgramFolder dir("log_open");
    WriteBytes(dir.File("Lumbrook.log"), {'o', 'l', 'd'});
    // A null name selects Lumbrook.log.
    ASSERT_EQ(g_Log.Open(nullptr), 1);
    EXPECT_EQ(ReadText(dir.File("Lumbrook.log")), "");
    EXPECT_EQ(g_Log.Open(nullptr), 1) << "already open";
    EXPECT_EQ(g_Log.Write("[a.dat] が見つかりません。\n"), 1);
    EXPECT_EQ(g_Log.WriteNum(-12), 1);
    EXPECT_EQ(g_Log.Write("x"), 1);
    // A second argument of 0 suppresses the line, so only "y" joins the text below.
    AppLogWrite("not written", 0);
    AppLogWrite("y", 1);
    EXPECT_EQ(ReadText(dir.File("Lumbrook.log")), "[a.dat] が見つかりません。\n-12xy");
}

TEST_F(LogTest, WriteOpensTheLogWhenNeededAndFailsQuietly)
{
    TempProgramFolder dir("log_write");
    EXPECT_EQ(g_Log.Write("first"), 1);
    EXPECT_EQ(ReadText(dir.File("Lumbrook.log")), "first");

    // The file must exist for a write; a vanished log is not re-created.
    std::filesystem::remove(dir.File("Lumbrook.log"));
    EXPECT_EQ(g_Log.Write("lost"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.File("Lumbrook.log")));

    // Open also answers 1 on a log that is already open, so the failures below need a closed one.
    g_Log.Reset();
    EXPECT_EQ(g_Log.Open("sub\\none.log"), 0);  // no such folder
    EXPECT_EQ(g_Log.Open(std::string(300, 'n').c_str()), 0);
    EXPECT_EQ(g_Log.Open("named.txt"), 1);
    EXPECT_TRUE(std::filesystem::exists(dir.File("named.txt")));
}

TEST(DebugTrace, FormatsIntoTheCallersBufferWithinItsBound)
{
    char buffer[8];
    // The full text "abcdef:42" has 9 characters; 8 bytes hold 7 of them and the terminator.
    DebugPrintfBuf(buffer, sizeof buffer, "%s:%d", "abcdef", 42);
    EXPECT_STREQ(buffer, "abcdef:");
    // This call and the 10000-character one below only have to return; their output is not
    // checked.
    DebugPrintfBuf(buffer, 0, "%d", 1);
    DebugPrintf("%s", std::string(10000, 'z').c_str());
    NullProc();
}
