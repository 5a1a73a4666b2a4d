#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "EvScript.h"
#include "Gloabel.h"
#include "card_fixture.h"

namespace {

void ClearAllFlags()
{
    const std::vector<uint8_t> zeros(SAVE_EVDT_SIZE);
    g_EvScript.SetFlagBytes(zeros.data());
}

// The "EVDT" payload of a save file's bytes; empty when absent.
std::vector<uint8_t> EvdtOf(const std::vector<uint8_t>& run)
{
    const uint8_t* payload;
    uint32_t size;
    if (!ChunkGetChunkStartAndSize(run, GLOBAL_SAVEID_EVDT, &payload, &size)) return {};
    return std::vector<uint8_t>(payload, payload + size);
}

class EvFlagTest : public testing::Test {
protected:
    void SetUp() override
    {
        ClearAllFlags();
        InstallStarterCardTable();
        GlobalSetEvFlagProcs(EvsGetFlagBytes, EvsSetFlagBytes);
        g_UserData = USERDATA();
    }
    void TearDown() override
    {
        GlobalSetEvFlagProcs(nullptr, nullptr);
        CardTableRelease();
        ClearAllFlags();
    }
    TempProgramFolder folder{"evflag"};
};

}  // namespace

TEST_F(EvFlagTest, EachSetterKeepsToItsArea)
{
    struct Case {
        const char* what;
        int (CEvScript::*set)(uint32_t, int);
        uint32_t n;
        int answer;
        int isSet;
    } cases[] = {
        {"plain, system", &CEvScript::SetFlag, 5, 1, 1},
        {"plain, last", &CEvScript::SetFlag, 65535, 1, 1},
        {"plain, past the end", &CEvScript::SetFlag, 65536, 0, 0},
        {"script, script area", &CEvScript::SetScriptFlag, 100, 1, 1},
        {"script, system area", &CEvScript::SetScriptFlag, 99, 0, 0},
        {"system, system area", &CEvScript::SetSysFlag, 99, 1, 1},
        {"system, script area", &CEvScript::SetSysFlag, 100, 0, 0},
    };
    for (const Case& c : cases) {
        ClearAllFlags();
        EXPECT_EQ((g_EvScript.*c.set)(c.n, 1), c.answer) << c.what;
        EXPECT_EQ(g_EvScript.CheckFlag(c.n), c.isSet) << c.what;
        if (c.isSet) {
            EXPECT_EQ((g_EvScript.*c.set)(c.n, 0), 1) << c.what;
            EXPECT_EQ(g_EvScript.CheckFlag(c.n), 0) << c.what;
        }
    }
    EXPECT_EQ(g_EvScript.CheckFlag(0xFFFFFFFFu), 0);
}

TEST_F(EvFlagTest, ChunkBytesAndTheWayBackThroughStartUp)
{
    g_EvScript.SetFlag(0, 1);
    g_EvScript.SetFlag(100, 1);
    ASSERT_EQ(SaveData(), 1);
    std::vector<uint8_t> want(SAVE_EVDT_SIZE);
    want[0] = 0x01;
    want[12] = 0x10;
    EXPECT_EQ(EvdtOf(ReadBytes(folder.File("save.dat"))), want);

    ClearAllFlags();
    UserDataInit();
    EXPECT_EQ(g_EvScript.CheckFlag(0), 1);
    EXPECT_EQ(g_EvScript.CheckFlag(100), 1);
    EXPECT_EQ(g_EvScript.CheckFlag(1), 0);
    EXPECT_EQ(g_EvScript.CheckFlag(101), 0);

    // The script's own save replaces only its chunk.
    g_EvScript.SetFlag(65535, 1);
    ASSERT_EQ(g_EvScript.SaveData(), 1);
    want[8191] = 0x80;
    EXPECT_EQ(EvdtOf(ReadBytes(folder.File("save.dat"))), want);
    ClearAllFlags();
    ASSERT_EQ(g_EvScript.LoadData(), 1);
    EXPECT_EQ(g_EvScript.CheckFlag(65535), 1);
}

TEST_F(EvFlagTest, ChunkSaveNeedsAFileAndAMissingChunkLeavesTheFlags)
{
    g_EvScript.SetFlag(300, 1);
    EXPECT_EQ(g_EvScript.SaveData(), 0);
    EXPECT_EQ(g_EvScript.LoadData(), 0);
    EXPECT_EQ(g_EvScript.CheckFlag(300), 1);
}
