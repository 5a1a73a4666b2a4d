/*
 * Prepares what the CPU opponent's code reads: card records, a weight table, the random cursor and
 * the ace list. CpuWeights points the base path at its scratch folder before it loads, and its
 * destructor empties both the table and the path.
 */
#include "cpu_fixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app.h"
#include "cpuBlThink.h"
#include "random.h"

namespace fs = std::filesystem;

TestCard CpuChara(uint16_t no, uint8_t faction, uint8_t mental, uint8_t attack, uint8_t endurance)
{
    TestCard c{no};
    c.faction = faction;
    c.mental = mental;
    c.attack = attack;
    c.endurance = endurance;
    return c;
}

TestCard CpuBreak(uint16_t no, uint8_t faction, uint8_t attack, uint8_t endurance)
{
    TestCard c = CpuChara(no, faction, 0, attack, endurance);
    c.kind = CARD_KIND_BREAK;
    return c;
}

CpuWeights::CpuWeights(const std::vector<std::string>& lines, bool writeFile)
    : m_Folder(std::make_unique<TempProgramFolder>("cpuweights"))
{
    if (writeFile) {
        fs::create_directories(m_Folder->File("DAT"));
        // The stream closes at the end of this block, so the file is complete before CpuBlInit
        // runs below.
        std::ofstream out(m_Folder->File("DAT/cpuThWeight.csv"), std::ios::binary);
        for (const std::string& line : lines) out << line << "\r\n";
    }
    snprintf(g_szBasePath, sizeof g_szBasePath, "%s/", m_Folder->Path().c_str());
    initAnswer = CpuBlInit();
}

CpuWeights::~CpuWeights()
{
    g_CpuBlData.CpuBlWeightTable.Clear();
    g_szBasePath[0] = '\0';
}

bool SetNextByte(int value)
{
    for (int i = 0; i < 256; ++i) {
        if (RandTable[i] == value) {
            // The cursor goes one place before the match, wrapping at the start: a match at 5
            // gives 4, a match at 0 gives 255.
            RandSetCursors((i + 255) % 256, 0);
            return true;
        }
    }
    return false;
}

bool NextByteIs(int value) { return RandGetByte() == value; }

void CpuTestSpParam(std::vector<int32_t> aces, int cpuMain, int humanMain)
{
    CpuBlClearSpParam();
    // Sized before the closing 0 is added, so both arrays end together: aces 5 and 9 become 5, 9,
    // 0 with categories 1, 1, 0.
    std::vector<int32_t> categories(aces.size(), 1);
    aces.push_back(0);
    categories.push_back(0);
    CpuBlSetSpParam(aces.data(), categories.data(), cpuMain, humanMain);
}
