// The opponent's deck file and the special parameters it gives the CPU.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app.h"
#include "boardBuilder.h"
#include "card_fixture.h"
#include "chr_select.h"
#include "cpuBlThink.h"
#include "csvTool.h"
#include "dataKey.h"
#include "memory.h"
#include "strControl.h"

namespace {

// Each test gets its own temporary program folder and a small card table, and reads the loader's
// results back from the globals g_CpuDeck, g_UserData and g_CpuBlData. SetUp and TearDown put what
// the tests rely on into a known state, so their order does not matter.
class ChrSelectTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_GT(g_Memory.Create(1u << 20), 0u);
        DataKeyReset();
        snprintf(g_szBasePath, sizeof g_szBasePath, "%s/", folder.Path().c_str());
        std::filesystem::create_directories(folder.Path() + "/DAT");
        // Cards 1 to 60 of category 1, card n of faction (n - 1) mod 5.
        std::vector<TestCard> cards;
        for (uint16_t no = 1; no <= 60; ++no) {
            TestCard c{no};
            c.faction = uint8_t((no - 1) % 5);
            cards.push_back(c);
        }
        TestCardTableSetup(cards);
        // ChrSelLoadCPUDeck overwrites g_CpuDeck, so the starter deck is copied here and written
        // back in TearDown. Without that, the starter test would pass only if it ran before any
        // load.
        saved = std::vector<DECKENTRY>(std::begin(g_CpuDeck), std::end(g_CpuDeck));
        CpuBlClearSpParam();
    }
    void TearDown() override
    {
        std::copy(saved.begin(), saved.end(), g_CpuDeck);
        g_UserData = USERDATA{};
        CardTableRelease();
        g_szBasePath[0] = 0;
        g_Memory.Release();
    }
    // Applies the key from DataKeyGet to the text before writing, so the file has the encoded form
    // the loader reads. The number is padded to two digits: npc 1 becomes /DAT/cpudeck01.dat.
    // SetUp must already have made the DAT folder.
    void WriteDeck(int npc, const std::string& text)
    {
        std::string bytes = text;
        StrApplyKey(bytes.data(), bytes.size(), DataKeyGet());
        char name[32];
        snprintf(name, sizeof name, "/DAT/cpudeck%02d.dat", npc);
        WriteBytes(folder.Path() + name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    // Builds one line per card, numbered from 1 in category 1: Deck(2, 3) gives 1,1,3 and 2,1,3.
    // Because line n holds card n, a test can check the last entry's number against the entry
    // count.
    static std::string Deck(int lines, int copies = 1)
    {
        std::string text;
        for (int i = 1; i <= lines; ++i) text += std::to_string(i) + ",1," + std::to_string(copies) + "\r\n";
        return text;
    }
    static int Entries()
    {
        int n = 0;
        while (n < CPUDECK_ENTRY_NUM && g_CpuDeck[n].cardNo) ++n;
        return n;
    }
    TempProgramFolder folder{"chrsel"};
    std::vector<DECKENTRY> saved;
};

const CpuBlSpParam& Sp() { return g_CpuBlData.spParam; }

TEST_F(ChrSelectTest, BeforeAnyFileTheStarterOpponentHasFortyCards)
{
    int entries = 0, cards = 0;
    for (; saved[size_t(entries)].cardNo; ++entries) cards += saved[size_t(entries)].num;
    EXPECT_EQ(entries, 13);
    EXPECT_EQ(cards, 40);
    EXPECT_EQ(saved[40].cardNo, 0);
}

TEST_F(ChrSelectTest, DeckLines)
{
    const struct {
        const char* name;
        std::string text;
        int entries;
    } cases[] = {
        {"forty-five lines: the first forty", Deck(45) + "エースブレイク\r\n1,1\r\nメイン勢力,Hoshimori\r\n", 40},
        {"a blank line ends the list", Deck(5) + "\r\n6,1,1\r\nエースブレイク\r\n2,1\r\nメイン勢力,V.R.X.\r\n", 5},
        {"a line that is no number ends it", Deck(3) + "x,1,1\r\n", 3},
        {"short lines read their missing cells as empty", "1\r\n2,1\r\n", 2},
    };
    for (const auto& c : cases) {
        WriteDeck(1, c.text);
        ASSERT_EQ(ChrSelLoadCPUDeck(1), 1) << c.name;
        EXPECT_EQ(Entries(), c.entries) << c.name;
        // Entry 40 must stay 0 even after a file of 45 lines, because a zero card number ends the
        // list.
        EXPECT_EQ(g_CpuDeck[40].cardNo, 0) << c.name;
        EXPECT_EQ(g_CpuDeck[c.entries - 1].cardNo, c.entries) << c.name;
    }
    EXPECT_EQ(g_CpuDeck[1].category, 1);
    EXPECT_EQ(g_CpuDeck[1].num, 0) << "a missing copies cell reads as 0";
}

TEST_F(ChrSelectTest, AMissingFileKeepsTheDeck)
{
    WriteDeck(2, Deck(7) + "エースブレイク\r\n3,1\r\nメイン勢力,ORB-KIN\r\n");
    ASSERT_EQ(ChrSelLoadCPUDeck(2), 1);
    EXPECT_EQ(ChrSelLoadCPUDeck(9), 0);
    EXPECT_EQ(Entries(), 7);
}

TEST_F(ChrSelectTest, SpecialParameters)
{
    const struct {
        const char* name;
        std::string tail;
        int aces;  // -1: the parameters stay cleared
        int mainFaction;
    } cases[] = {
        {"aces and faction", "エースブレイク\r\n3,1\r\n5,1\r\n0\r\nメイン勢力,ナイトフェン\r\n", 2, 3},
        {"faction before the aces", "メイン勢力,ガロウミア帝国\r\nエースブレイク\r\n4,1\r\n", 1, 4},
        {"an ace of another category", "エースブレイク\r\n1,2\r\nメイン勢力,V.R.X.\r\n", -1, -1},
        {"an ace not in the deck", "エースブレイク\r\n50,1\r\nメイン勢力,V.R.X.\r\n", -1, -1},
        {"no aces", "エースブレイク\r\nメイン勢力,V.R.X.\r\n", -1, -1},
        {"no faction", "エースブレイク\r\n1,1\r\n", -1, -1},
        {"an unknown faction", "エースブレイク\r\n1,1\r\nメイン勢力,Elsewhere\r\n", -1, -1},
    };
    for (const auto& c : cases) {
        WriteDeck(1, Deck(40) + c.tail);
        ASSERT_EQ(ChrSelLoadCPUDeck(1), 1) << c.name;
        EXPECT_EQ(Sp().aceCount, c.aces) << c.name;
        EXPECT_EQ(Sp().mainFaction, c.mainFaction) << c.name;
    }
}

TEST_F(ChrSelectTest, AcesPastThirtyNineAreDropped)
{
    std::string text = Deck(40) + "エースブレイク\r\n";
    for (int i = 1; i <= 40; ++i) text += std::to_string(i) + ",1\r\n";
    WriteDeck(1, text + "メイン勢力,V.R.X.\r\n");
    ASSERT_EQ(ChrSelLoadCPUDeck(1), 1);
    // Of the aces 1 to 40 the first 39 are kept, which leaves aceNo[39] at 0 behind the last one.
    EXPECT_EQ(Sp().aceCount, 39);
    EXPECT_EQ(Sp().aceNo[38], 39);
    EXPECT_EQ(Sp().aceNo[39], 0);
}

TEST_F(ChrSelectTest, ThePlayersMainFactionCountsEntriesNotCopies)
{
    // In the tie, cards 2 and 5 are one entry each of factions 1 and 4; four copies against one do
    // not matter, and the lower number wins. An empty deck gives -1.
    const struct {
        std::vector<DECKENTRY> deck;
        int faction;
    } cases[] = {
        // Three entries of faction 2 with 12 copies, four of faction 0 with 4.
        {{{3, 1, 4}, {8, 1, 4}, {13, 1, 4}, {1, 1, 1}, {6, 1, 1}, {11, 1, 1}, {16, 1, 1}}, 0},
        {{{2, 1, 4}, {5, 1, 1}}, 1},  // a tie: the lower faction
        {{{5, 1, 1}, {59, 2, 3}}, 4},  // a card that is not in the table is skipped
        {{}, -1},
    };
    // The file names an ace and a faction because without them the special parameters stay
    // cleared.
    WriteDeck(1, Deck(10) + "エースブレイク\r\n1,1\r\nメイン勢力,V.R.X.\r\n");
    for (const auto& c : cases) {
        g_UserData = USERDATA{};
        // The main deck and the current deck differ, so a loader that counted deck 1 would find no
        // entries and fail the first three cases.
        g_UserData.nMainDeck = 3;
        g_UserData.nCurDeck = 1;
        std::copy(c.deck.begin(), c.deck.end(), g_UserData.deck[3].entry);
        ASSERT_EQ(ChrSelLoadCPUDeck(1), 1);
        EXPECT_EQ(Sp().playerMainFaction, c.faction);
        EXPECT_EQ(GlobalGetCurDeckIx(), 3) << "the main deck becomes the current one";
    }
}

}  // namespace
