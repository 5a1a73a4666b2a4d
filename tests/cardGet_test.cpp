/*
 * Checks which cards a win hands out, with the random cursors set by hand so that every draw can
 * be repeated. The fixture fills the globals the picker reads: a small card table, an in-memory
 * acquisition csv, the opponent number in g_iIntmNpcNo and a board whose side 1 carries the
 * damage. CardGetGetList turns these into a list of card indexes, while other tests call the
 * selection and cell-parsing steps directly. The closing test sends the same request through the
 * sample data, which needs memory, pack, card table and acquisition table set up in that order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "Gloabel.h"
#include "boardBuilder.h"
#include "boardState.h"
#include "cardGet.h"
#include "csvTool.h"
#include "inter_msn.h"
#include "memory.h"
#include "pack.h"
#include "plat_file.h"
#include "random.h"

namespace fs = std::filesystem;

namespace {

// Opponent columns 0 to 2, then the card. Opponent 1 has twelve commons, seven
// uncommons, four rares and two "＊" cards named like rares 31 and 32.
// Opponent 2 has only two uncommons. Opponent 0 lists common 1 three times.
std::string AcquisitionTable()
{
    std::string csv;
    const auto line = [&](const std::string& a, const std::string& b, const std::string& c, const std::string& card) {
        csv += a + "," + b + "," + c + "," + card + "\r\n";
    };
    for (int no = 1; no <= 12; ++no) line(no <= 2 ? "0c" : "", "0c", "0c", "LB" + std::to_string(no));
    // LB1, LB001 and LB0001 all read as card 1, so opponent 0 has four common rows but only two
    // distinct commons, 1 and 2.
    line("0c", "", "", "LB001");
    line("0cx", "", "", "LB0001");
    for (int no = 21; no <= 27; ++no) line("1u", "1u", no <= 22 ? "1u" : "", "LB00" + std::to_string(no));
    // Opponent 1's rares carry extra text after the mark. Damage 10 can ask for four rares and
    // there are just four, so that request succeeds only if "2r rare" counts as "2r".
    for (int no = 31; no <= 34; ++no) line("2r", "2r rare", "", "LB" + std::to_string(no));
    line("", "＊", "", "LB41");
    line("", "＊", "", "LB42");
    return csv;
}

std::vector<TestCard> AcquisitionCards()
{
    std::vector<TestCard> cards;
    const auto add = [&](uint16_t no, const char* name) {
        cards.push_back(TestCard{no});
        cards.back().name = name;
    };
    // The empty first name keeps each index equal to its card number.
    const char* const names[] = {"", "Ash", "Birch", "Cedar", "Dune", "Elm", "Fir", "Gale", "Hail", "Iris", "Jade",
                                 "Kelp", "Lark"};
    for (uint16_t no = 1; no <= 12; ++no) add(no, names[no]);
    // The uncommons share one name yet must come out as several different cards, so a draw has to
    // tell cards apart by number, not by name.
    for (uint16_t no = 21; no <= 27; ++no) add(no, "Uncommon");
    add(31, "Ember");
    add(32, "Frost");
    add(33, "Gust");
    add(34, "Haze");
    // Repeating the names of 31 and 32 makes 41 and 42 their swap partners; 33 and 34 have none.
    add(41, "Ember");
    add(42, "Frost");
    return cards;
}

class CardGetTest : public testing::Test {
protected:
    void SetUp() override
    {
        TestCardTableSetup(AcquisitionCards());
        const std::string csv = AcquisitionTable();
        ASSERT_EQ(g_CardGetCsv.LoadFromMem(csv.c_str(), int(csv.size()), 1), 1);
        // Opponent n reads column n of the table. Tests that need another opponent overwrite this
        // after SetUp.
        g_iIntmNpcNo = 1;
        InstallTestBoardLinks();
    }
    void TearDown() override
    {
        CardGetRelease();
        BlReleaseDeck(0);
        BlReleaseDeck(1);
        RemoveTestBoardLinks();
        CardTableRelease();
        g_iIntmNpcNo = 0;
    }
    static void SetLoserDamage(int damage)
    {
        // Each 1 is a card number, so damage 3 builds "damage: 1 1 1" and damage 0 an empty damage
        // area.
        std::string side = "damage:";
        for (int i = 0; i < damage; ++i) side += " 1";
        BuildSide(1, side);
    }
    // The index must be valid: -1 turns into a huge unsigned index, for which GlobalGetCardByIx
    // answers null. Callers therefore check the sign first.
    static uint16_t No(int ix) { return GlobalGetCardByIx(uint32_t(ix))->cardNo; }
};

}  // namespace

TEST_F(CardGetTest, CountsByDamageAndVariantWithDistinctCandidates)
{
    const struct {
        int damage;
        // Indexed by variant, then by rarity. A row adds up to twice the damage, as 5 + 4 + 1 = 10
        // for damage 5, except that damage 0 still gives one common and damage beyond 10 gives no
        // more than 10 does.
        int counts[2][3];
    } rows[] = {
        {0, {{1, 0, 0}, {1, 0, 0}}},
        {5, {{5, 4, 1}, {5, 3, 2}}},
        {10, {{10, 7, 3}, {10, 6, 4}}},
        {13, {{10, 7, 3}, {10, 6, 4}}},
    };
    const std::set<uint16_t> candidates[3] = {
        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {21, 22, 23, 24, 25, 26, 27}, {31, 32, 33, 34, 41, 42}};
    for (const auto& row : rows) {
        SetLoserDamage(row.damage);
        bool seen[2] = {};
        for (int cursor = 0; cursor < 256; ++cursor) {
            SCOPED_TRACE(testing::Message() << "damage " << row.damage << ", cursor " << cursor);
            // The variant hangs on the first byte the list draws. It is read here to know which
            // row to expect, then the cursor is set back so that CardGetGetList meets the same
            // byte. A byte of 5 leaves 2 and means variant 1; a byte of 6 leaves 0 and means
            // variant 0.
            RandSetCursors(cursor, 0);
            const int variant = RandGetByte() % 3 == 2 ? 1 : 0;
            seen[variant] = true;
            RandSetCursors(cursor, 0);
            int out[CARDGET_LIST_NUM];
            ASSERT_EQ(CardGetGetList(0, out), 1);
            const int* const counts = row.counts[variant];
            // Runs on across the rarities, because the list is packed: at damage 5, variant 0,
            // slots 0 to 4 are commons, 5 to 8 uncommons, 9 the rare, and the rest stay -1.
            int at = 0;
            for (int rarity = 0; rarity < 3; ++rarity) {
                std::set<uint16_t> given;
                for (int i = 0; i < counts[rarity]; ++i, ++at) {
                    ASSERT_GE(out[at], 0);
                    EXPECT_TRUE(candidates[rarity].count(No(out[at]))) << No(out[at]);
                    EXPECT_TRUE(given.insert(No(out[at])).second) << "given twice: " << No(out[at]);
                }
            }
            for (; at < CARDGET_LIST_NUM; ++at) EXPECT_EQ(out[at], -1);

            int again[CARDGET_LIST_NUM];
            RandSetCursors(cursor, 0);
            CardGetGetList(0, again);
            EXPECT_TRUE(std::equal(out, out + CARDGET_LIST_NUM, again));
        }
        // Makes sure the 256 cursors reached both variants, so neither column of counts went
        // unchecked.
        EXPECT_TRUE(seen[0] && seen[1]);
    }
}

TEST_F(CardGetTest, RareCardsAreSometimesSwappedForTheirSameNameCard)
{
    SetLoserDamage(10);
    int swapped = 0;
    for (int cursor = 0; cursor < 256; ++cursor) {
        RandSetCursors(cursor, 0);
        int out[CARDGET_LIST_NUM];
        ASSERT_EQ(CardGetGetList(0, out), 1);
        // Three or four of the rares 31 to 34 are drawn here, so at least one of 31 and 32, the
        // two that can swap, is in each list.
        for (int i = 0; i < CARDGET_LIST_NUM && out[i] >= 0; ++i) swapped += No(out[i]) == 41 || No(out[i]) == 42;
    }
    EXPECT_GT(swapped, 0);
}

TEST_F(CardGetTest, SelectionSwapsOnlyForUnchosenCardsOfTheSameName)
{
    const CARDDATA* const ember = GlobalFindCard(31, 1);
    const CARDDATA* const emberStar = GlobalFindCard(41, 1);
    // With a single candidate the draw has one possible outcome, so only the swap can change the
    // result.
    const std::vector<const CARDDATA*> candidates = {ember};
    int swaps = 0;
    for (int cursor = 0; cursor < 256; ++cursor) {
        RandSetCursors(cursor, 0);
        std::vector<const CARDDATA*> out;
        ASSERT_EQ(CardGetSelFromCandidate(2, 1, candidates, out), 1);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_TRUE(out[0] == ember || out[0] == emberStar);
        // The draw takes one byte and the swap test another: the swap
        // happens exactly when the second byte is a multiple of 3.
        RandSetCursors(cursor + 1, 0);
        // At cursor 255 this reads from cursor 256, so the check relies on that being the place
        // where a read at 255 leaves the cursor.
        const bool swap = RandGetByte() % 3 == 0;
        EXPECT_EQ(out[0] == emberStar, swap);
        swaps += swap;
        // Rarities 0 and 1 never swap.
        RandSetCursors(cursor, 0);
        // out still holds the rarity 2 result, at times the swapped card, so finding ember in
        // front also shows that the call replaces old contents.
        ASSERT_EQ(CardGetSelFromCandidate(1, 1, candidates, out), 1);
        EXPECT_EQ(out[0], ember);
    }
    EXPECT_GT(swaps, 0);

    // Both cards of the name: each is given once, whichever way they come.
    const std::vector<const CARDDATA*> both = {ember, GlobalFindCard(32, 1)};
    // 31 can only become 41 and 32 only 42, so no mix of swaps may yield the same card twice.
    for (int cursor = 0; cursor < 256; ++cursor) {
        RandSetCursors(cursor, 0);
        std::vector<const CARDDATA*> out;
        ASSERT_EQ(CardGetSelFromCandidate(2, 2, both, out), 1);
        ASSERT_EQ(out.size(), 2u);
        EXPECT_NE(out[0], out[1]);
    }
}

TEST_F(CardGetTest, TooFewCandidatesFailTheWholeRequest)
{
    // Damage 5 asks for four or three uncommons depending on the variant, and this opponent has
    // two, so the request fails whichever byte comes up.
    g_iIntmNpcNo = 2;
    SetLoserDamage(5);
    RandSetCursors(3, 0);
    int out[CARDGET_LIST_NUM];
    EXPECT_EQ(CardGetGetList(0, out), 0);
    // The commons were filled before the uncommons failed.
    for (int i = 0; i < 5; ++i) EXPECT_LE(No(out[i]), 12) << i;
    for (int i = 5; i < CARDGET_LIST_NUM; ++i) EXPECT_EQ(out[i], -1) << i;

    std::vector<const CARDDATA*> chosen;
    EXPECT_EQ(CardGetSelFromCandidate(0, 3, {GlobalFindCard(1, 1), GlobalFindCard(2, 1)}, chosen), 0);
    EXPECT_EQ(CardGetSelFromCandidate(0, 1, {}, chosen), 0);
}

TEST_F(CardGetTest, ACardListedTwiceCountsOnceAndTheDrawEnds)
{
    const CARDDATA* const one = GlobalFindCard(1, 1);
    const CARDDATA* const two = GlobalFindCard(2, 1);
    // Seven of the eight entries are one card. Availability has to be counted in distinct cards:
    // two can be given, while a request for three must be refused instead of drawing on for a
    // third that does not exist.
    const std::vector<const CARDDATA*> listed = {one, one, one, one, one, one, one, two};
    for (int cursor = 0; cursor < 256; ++cursor) {
        RandSetCursors(cursor, 0);
        std::vector<const CARDDATA*> out;
        ASSERT_EQ(CardGetSelFromCandidate(0, 2, listed, out), 1);
        EXPECT_TRUE(std::is_permutation(out.begin(), out.end(), std::vector<const CARDDATA*>{one, two}.begin()));
        RandSetCursors(cursor, 0);
        EXPECT_EQ(CardGetSelFromCandidate(0, 3, listed, out), 0);
    }

    // Opponent 0's column lists common 1 on three lines: two commons at damage
    // 2 are its two cards; three at damage 3 cannot be given.
    g_iIntmNpcNo = 0;
    SetLoserDamage(2);
    RandSetCursors(0, 0);
    int out[CARDGET_LIST_NUM];
    ASSERT_EQ(CardGetGetList(0, out), 1);
    // Compared as sets because the order of the two depends on the cursor.
    EXPECT_EQ(std::set<uint16_t>({No(out[0]), No(out[1])}), (std::set<uint16_t>{1, 2}));
    SetLoserDamage(3);
    EXPECT_EQ(CardGetGetList(0, out), 0);
}

TEST_F(CardGetTest, CardCellsGiveCategoryAndNumber)
{
    const struct {
        const char* cell;
        int ok;
        int cardNo;
        int category;
    } cases[] = {
        {"LB0012", 1, 12, 1}, {"LB000", 1, 0, 1},  {"LB7", 1, 7, 1},    {"dummy0005", 1, 5, 0},
        {"XX5", 0, 0, 0},     {"LB", 0, 0, 0},     {"LB99999", 0, 0, 0}, {"lb12", 0, 0, 0},
        {"", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        // The card cell is the last column, here column 1 and in AcquisitionTable column 3.
        const std::string csv = std::string("x,") + c.cell + "\r\n";
        ASSERT_EQ(g_CardGetCsv.LoadFromMem(csv.c_str(), int(csv.size()), 1), 1);
        int cardNo = -1;
        int category = -1;
        ASSERT_EQ(CardGetGetLineCardNoAndCategory(0, &cardNo, &category), c.ok);
        if (c.ok) {
            EXPECT_EQ(cardNo, c.cardNo);
            EXPECT_EQ(category, c.category);
        }
    }
    // The table loaded last has one row, so row 1 lies past its end; null outputs are accepted on
    // this path.
    EXPECT_EQ(CardGetGetLineCardNoAndCategory(1, nullptr, nullptr), 0);
}

TEST_F(CardGetTest, BrokenTablesFailTheRequest)
{
    const struct {
        const char* name;
        std::string csv;
        int npc;
    } cases[] = {
        {"no table", "", 1},
        {"opponent column outside the table", "0c,LB1\r\n", 5},
        {"card not in the card table", "0c,LB77\r\n", 0},
        {"unreadable card cell", "0c,ZZ1\r\n", 0},
    };
    // Damage 0 asks for a single common, so a one-row table would be enough if its row were
    // usable.
    SetLoserDamage(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.csv.empty())
            CardGetRelease();
        else
            ASSERT_EQ(g_CardGetCsv.LoadFromMem(c.csv.c_str(), int(c.csv.size()), 1), 1);
        g_iIntmNpcNo = c.npc;
        // Left uninitialised on purpose of the check below: the -1 in each slot must come from the
        // call, even when it fails.
        int out[CARDGET_LIST_NUM];
        EXPECT_EQ(CardGetGetList(0, out), 0);
        EXPECT_TRUE(std::all_of(out, out + CARDGET_LIST_NUM, [](int ix) { return ix == -1; }));
    }
}

TEST_F(CardGetTest, InitLoadsTheTableFromTheProgramFolder)
{
    const fs::path root = fs::temp_directory_path() / ("orv_cardget_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "dat");
    PlatSetProgramFolder(root.c_str());
    EXPECT_EQ(CardGetInit(), 0);
    // The temporary stream is closed at the end of this statement, so the data is on disk before
    // CardGetInit reads it.
    std::ofstream(root / "dat" / "CardGet.csv") << AcquisitionTable();
    EXPECT_EQ(CardGetInit(), 1);
    // 12 + 2 + 7 + 4 + 2 rows; the table has no heading line.
    EXPECT_EQ(g_CardGetCsv.GetStringNum(), 27);
    fs::remove_all(root);
}

TEST(IntermissionNpc, TheHolderAnswersTheNumberGiven)
{
    g_iIntmNpcNo = 7;
    EXPECT_EQ(IntmGetNpcNo(), 7);
    g_iIntmNpcNo = 0;
}

// The sample data set: every opponent's win gives a full list at the worst
// damage, whatever the cursor.
TEST(CardGetSampleData, EveryOpponentGivesTwentyCardsAtDamageTen)
{
    const char* const build = getenv("ORV_BUILD_DIR");
    const fs::path folder = fs::path(build ? build : "..") / "game";
    if (!fs::exists(folder / "DAT" / "cardget.csv") || !fs::exists(folder / "DAT" / "card000.hed"))
        GTEST_SKIP() << "no sample data in " << folder;
    PlatSetProgramFolder(folder.c_str());
    ASSERT_NE(g_Memory.Create(32 * 1024 * 1024), 0u);
    ASSERT_EQ(PackSetup(), 1);
    ASSERT_EQ(CardTableSetup(), 1);
    ASSERT_EQ(CardGetInit(), 1);
    InstallTestBoardLinks();
    std::string damage = "damage:";
    for (int i = 0; i < 10; ++i) damage += " " + std::to_string(GlobalGetCardByIx(0)->cardNo);
    BuildSide(1, damage);
    // The last column holds the card, so the opponents end one column before it. Column 0 is not
    // tried.
    for (int npc = 1; npc < g_CardGetCsv.GetColumnNum() - 1; ++npc) {
        g_iIntmNpcNo = npc;
        for (int cursor = 0; cursor < 256; ++cursor) {
            SCOPED_TRACE(testing::Message() << "opponent " << npc << ", cursor " << cursor);
            RandSetCursors(cursor, 0);
            int out[CARDGET_LIST_NUM];
            ASSERT_EQ(CardGetGetList(0, out), 1);
            EXPECT_TRUE(std::none_of(out, out + CARDGET_LIST_NUM, [](int ix) { return ix < 0; }));
        }
    }
    // Taken down in the reverse order of the set-up, so that nothing outlives the tables and
    // memory it was built on.
    BlReleaseDeck(1);
    RemoveTestBoardLinks();
    CardGetRelease();
    CardTableRelease();
    PackRelease();
    g_Memory.Release();
    g_iIntmNpcNo = 0;
}
