#include "chr_select.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app.h"
#include "cpuBlThink.h"
#include "csvTool.h"
#include "dataKey.h"
#include "log.h"
#include "startup.h"

namespace {

constexpr int kFactionNum = 5;
const char* const kFactionNames[kFactionNum] = {"V.R.X.", "Hoshimori", "ORB-KIN", "ナイトフェン", "ガロウミア帝国"};
const char kAceLine[] = "エースブレイク";
const char kFactionLine[] = "メイン勢力";
// The ace list handed on ends at its first zero, so it holds one ace fewer than it has room for.
constexpr int kAceMax = CPUBL_LIST_NUM - 1;

// The starter opponent until a deck file is read: 40 cards of category 1.
constexpr DECKENTRY Card(uint16_t no, uint16_t copies) { return DECKENTRY{no, 1, copies}; }

// A cell beyond the table reads as empty.
const char* Cell(const CCsvTool& t, int line, int column)
{
    if (line < 0 || line >= t.GetStringNum() || column < 0 || column >= t.GetColumnNum()) return "";
    const char* cell = t.GetCellStr(line, column);
    return cell ? cell : "";
}

long LeadingNumber(const char* cell) { return strtol(cell, nullptr, 10); }

int FindLine(const CCsvTool& t, const char* first)
{
    for (int i = 0; i < t.GetStringNum(); ++i)
        if (!strcmp(Cell(t, i, 0), first)) return i;
    return -1;
}

}  // namespace

DECKENTRY g_CpuDeck[CPUDECK_ENTRY_NUM] = {
    Card(13, 4), Card(14, 3), Card(27, 4), Card(28, 4), Card(64, 2), Card(63, 4), Card(31, 3),
    Card(41, 2), Card(48, 3), Card(49, 3), Card(50, 3), Card(53, 3), Card(54, 2),
};

int ChrSelMainFaction(const DECKENTRY* entries, int maxEntries)
{
    int count[kFactionNum] = {};
    int seen = 0;
    for (int i = 0; entries && i < maxEntries && entries[i].cardNo != 0; ++i) {
        const CARDDATA* card = GlobalFindCard(entries[i].cardNo, entries[i].category);
        if (!card || card->faction >= kFactionNum) {
            DebugPrintf("no : %d, cat : %d\n", entries[i].cardNo, entries[i].category);
            DebugPrintf("!pCard\n");
            continue;
        }
        ++count[card->faction];
        ++seen;
    }
    if (!seen) return -1;
    int best = 0;
    for (int f = 1; f < kFactionNum; ++f)
        if (count[f] > count[best]) best = f;
    return best;
}

int ChrSelSetDeckSpParam(const CCsvTool& table)
{
    CpuBlClearSpParam();
    try {
        int32_t aceNo[CPUBL_LIST_NUM] = {};
        int32_t aceCategory[CPUBL_LIST_NUM] = {};
        const int aceLine = FindLine(table, kAceLine);
        int aces = 0;
        for (int i = aceLine + 1; aceLine >= 0 && i < table.GetStringNum() && aces < kAceMax; ++i) {
            const long no = LeadingNumber(Cell(table, i, 0));
            if (no == 0) break;
            aceNo[aces] = int32_t(no);
            aceCategory[aces] = int32_t(LeadingNumber(Cell(table, i, 1)));
            ++aces;
        }
        if (aces == 0) ORV_THROW("エースカードが未設定");
        for (int a = 0; a < aces; ++a) {
            bool inDeck = false;
            for (int e = 0; e < CPUDECK_CARD_LINES && g_CpuDeck[e].cardNo != 0; ++e)
                inDeck |= g_CpuDeck[e].cardNo == aceNo[a] && g_CpuDeck[e].category == aceCategory[a];
            if (!inDeck) {
                DebugPrintf("i: %d, cardNo: %d, category: %d\n", a, aceNo[a], aceCategory[a]);
                ORV_THROW("エースカードを含んでいない");
            }
        }
        const int factionLine = FindLine(table, kFactionLine);
        int mainFaction = -1;
        for (int f = 0; factionLine >= 0 && f < kFactionNum && mainFaction < 0; ++f)
            if (!strcmp(Cell(table, factionLine, 1), kFactionNames[f])) mainFaction = f;
        if (mainFaction < 0) ORV_THROW("メイン勢力が設定されていない");
        GlobalSetCurDeckIx(GlobalGetMainDeckIx());
        const int playerFaction = ChrSelMainFaction(GlobalGetCurDeck()->entry, DECK_ENTRY_NUM - 1);
        CpuBlSetSpParam(aceNo, aceCategory, mainFaction, playerFaction);
        return 1;
    } catch (const char* text) {
        ORV_TRACE_CATCH(text);
        return 0;
    }
}

int ChrSelLoadCPUDeck(int npc)
{
    try {
        char path[APP_MAX_PATH + 32];
        snprintf(path, sizeof path, "%sDAT\\cpudeck%02d.dat", g_szBasePath, npc);
        CCsvTool table;
        if (!table.LoadFromFile(path, DataKeyGet(), 1)) {
            DebugPrintf("%s\n", path);
            ORV_THROW("!csv.LoadFromFile");
        }
        int n = 0;
        for (; n < CPUDECK_CARD_LINES && n < table.GetStringNum(); ++n) {
            const long no = LeadingNumber(Cell(table, n, 0));
            if (no == 0) break;
            g_CpuDeck[n] = DECKENTRY{uint16_t(no), uint16_t(LeadingNumber(Cell(table, n, 1))),
                                     uint16_t(LeadingNumber(Cell(table, n, 2)))};
        }
        for (; n < CPUDECK_ENTRY_NUM; ++n) g_CpuDeck[n] = DECKENTRY{};
        ChrSelSetDeckSpParam(table);
        return 1;
    } catch (const char* text) {
        ORV_TRACE_CATCH(text);
        return 0;
    }
}

void CharaSelectCreateTask()
{
    g_Log.Write("CharaSelectCreateTask: not built yet, back to the title\n");
    MenuCreateTask(0);
}
