/*
 * Checks the rules behind deck editing without any screen: adding and removing cards, counting
 * them, writing the deck back, scoring races, filtering and sorting. The fixture builds a small
 * card table from kCards before each test and resets the globals the functions work on: the user
 * data, the deck under edit, its snapshot and the owned counts of the last visit. Most tests are
 * tables of cases that load a deck with SetTmpDeck, make one call and compare the result. Decks
 * are written here as card numbers, while the functions under test take table positions, so Ix
 * translates between them and needs the table set up first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Gloabel.h"
#include "deckEdit.h"
#include "objIdTable.h"

namespace {

// One row of the test card table, filled by position, so the order of the fields matters to
// kCards. The fields with defaults stand last so that plain rows can stop after the kind. races0
// and races1 become iconMask0 and iconMask1 of the card record.
struct TestCard {
    uint16_t cardNo;
    const char* name;
    uint16_t nameId;
    uint8_t faction;
    uint8_t kind;
    uint32_t races0 = 0, races1 = 0;
    uint8_t mental = 0, attack = 0, endurance = 0;
    uint16_t category = 1;
};

// Race buttons of the pop-up and their bits: A is bit 0 of the first mask,
// B bit 1 of the second (bit 33), C bit 5 of the first.
constexpr uint32_t kRaceA = 66, kRaceB = 29;
// kMaskB1 belongs in races1, the other two in races0. A row that puts it in the wrong column would
// give the card a different race.
constexpr uint32_t kMaskA = 1, kMaskB1 = 2, kMaskC = 1u << 5;

constexpr uint8_t CH = CARD_KIND_CHARACTER, BR = CARD_KIND_BREAK;

// Cards 1 and 2 share a name and name id, which the copy limit needs, while 4 and 5 have an empty
// name and id 0. The last value of card 50 sets category 0, so it must be looked up with that
// category and sorts before the others.
const std::vector<TestCard> kCards = {
    {1, "Twin", 1, 0, CH},
    {2, "Twin", 1, 0, CH},
    {3, "Solo", 2, 1, BR},
    {4, "", 0, 2, CH},
    {5, "", 0, 2, CH},
    {6, "Filler", 3, 3, CH},
    {7, "Odd", 4, 5, CH},  // a faction the counters and the grid do not know
    // Forty-card decks: four copies each of ten names.
    {100, "E0", 20, 0, CH}, {101, "E1", 21, 0, CH}, {102, "E2", 22, 0, CH},
    {103, "E3", 23, 0, CH}, {104, "E4", 24, 0, CH}, {105, "E5", 25, 0, CH},
    {106, "E6", 26, 0, CH}, {107, "E7", 27, 0, CH}, {108, "E8", 28, 0, CH},
    {109, "E9", 29, 0, CH},
    {200, "EB0", 30, 0, BR}, {201, "EB1", 31, 0, BR},
    {300, "D0", 40, 3, CH}, {301, "D1", 41, 3, CH}, {302, "D2", 42, 3, CH},
    {303, "D3", 43, 3, CH}, {304, "D4", 44, 3, CH},
    // Races: A alone, A and B, A and C, B alone, B and C, C alone.
    {400, "RA", 50, 0, CH, kMaskA, 0},
    {401, "RAB", 51, 1, CH, kMaskA, kMaskB1},
    {402, "RAC", 52, 2, BR, kMaskA | kMaskC, 0},
    {403, "RB", 53, 3, CH, 0, kMaskB1},
    {404, "RBC", 54, 4, BR, kMaskC, kMaskB1},
    {405, "RC", 55, 0, BR, kMaskC, 0},
    // Sort keys.
    {500, "S0", 60, 0, CH, 0, 0, 3, 1, 2},
    {501, "", 0, 0, CH, 0, 0, 3, 5, 1},
    {502, "S2", 61, 0, CH, 0, 0, 1, 9, 7},
    {50, "Zero", 62, 0, CH, 0, 0, 0, 0, 0, 0},
};

// A card missing from the table is reported as a failure here, but the test carries on with
// whatever position comes back.
uint32_t Ix(uint16_t cardNo, uint16_t category = 1)
{
    EXPECT_NE(GlobalFindCard(cardNo, category), nullptr) << cardNo;
    return GlobalGetCardIx(cardNo, category);
}

using Deck = std::vector<std::pair<uint16_t, uint16_t>>;  // card number (category 1), copies

// Entries go in unchecked and in the order given, so a test can load a number that has no card,
// such as 999, or more copies than are owned.
void SetTmpDeck(const Deck& deck)
{
    g_DeckEditTmpDeck.clear();
    for (const auto& [no, n] : deck) g_DeckEditTmpDeck.push_back(DECKENTRY{no, 1, n});
}

// Keeps the order of the entries, so comparisons also check where a card was added.
Deck TmpDeck()
{
    Deck out;
    for (const DECKENTRY& e : g_DeckEditTmpDeck) out.emplace_back(e.cardNo, e.num);
    return out;
}

class DeckEditTest : public testing::Test {
protected:
    // Also called by hand inside some case loops to get fresh state, so it must set everything a
    // case can change and not rely on TearDown having run.
    void SetUp() override
    {
        std::vector<CARDDATA> records;
        for (const TestCard& t : kCards) {
            CARDDATA c;
            c.cardNo = t.cardNo;
            c.category = t.category;
            c.name = t.name;
            c.nameId = t.nameId;
            c.faction = t.faction;
            c.kind = t.kind;
            c.iconMask0 = t.races0;
            c.iconMask1 = t.races1;
            c.mental = t.mental;
            c.attack = t.attack;
            c.endurance = t.endurance;
            records.push_back(c);
        }
        CardTableSetupFromRecords(records, {});
        g_UserData = USERDATA();
        // Nine owned copies are more than the four a name allows, so ownership limits nothing
        // until a case lowers it with Own.
        for (const TestCard& t : kCards) g_UserData.byOwnCard[GlobalGetCardIx(t.cardNo, t.category)] = 9;
        g_DeckEditTmpDeck.clear();
        g_DeckEditViewDeck.clear();
        // A last count of 1 means no card is new; a test makes a card new by setting its count to
        // 0.
        g_DeckEditLastOwn.assign(OWNCARD_TABLE_SIZE, 1);
    }
    void TearDown() override
    {
        CardTableRelease();
        g_UserData = USERDATA();
        g_DeckEditTmpDeck.clear();
        g_DeckEditViewDeck.clear();
        g_DeckEditLastOwn.clear();
    }
    // Changes only this card's count; the change lasts until the next SetUp.
    static void Own(uint16_t cardNo, uint8_t n) { g_UserData.byOwnCard[Ix(cardNo)] = n; }
};

// A deck of that many cards, four copies a name.
Deck Filled(int total)
{
    // These 25 numbers all have different names, so the name limit never interferes and up to 100
    // cards can be made. Filled(99) gives 24 entries of four and a last one of three. Card 3 is
    // left out so that a case can add it as a new name.
    static const uint16_t fillers[] = {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 200, 201, 300,
                                       301, 302, 303, 304, 400, 401, 402, 403, 404, 405, 500, 502};
    Deck deck;
    for (uint16_t no : fillers) {
        if (total <= 0) break;
        deck.push_back({no, uint16_t(std::min(total, 4))});
        total -= 4;
    }
    return deck;
}

// Takes the deck by value and returns the changed copy. An existing entry keeps its place and a
// new one goes last, the same order the expected results need.
Deck With(Deck deck, uint16_t no, uint16_t n)
{
    for (auto& e : deck)
        if (e.first == no) {
            e.second = n;
            return deck;
        }
    deck.push_back({no, n});
    return deck;
}

// The two refusals that come with a text. They are compared byte for byte, line break included.
const char kFull[] = "デッキ編集では99枚以上カードを\n入れることはできません";
const char kName[] = "1つのデッキに同じ名前のカードを4枚以上入れることはできません。";

}  // namespace

TEST_F(DeckEditTest, ClickRule)
{
    struct Case {
        const char* what;
        Deck deck;
        std::vector<std::pair<uint16_t, uint8_t>> owned;  // the rest own 9
        uint16_t card;
        int change;
        Deck after;
        const char* message;
    };
    // A null message does not mean the deck changed: wanting more copies than are owned, or
    // removing a card that is not there, leaves the deck alone silently. Only the deck limit and
    // the name limit answer with a text. With 98 cards one more makes 99 and is taken; from 99 the
    // next is refused. Cards 1 and 2 with two copies each already make four of one name, so a
    // third copy of either is refused.
    const Case cases[] = {
        {"98 cards take a 99th", Filled(98), {{3, 1}}, 3, +1, With(Filled(98), 3, 1), nullptr},
        {"99 cards take no more", Filled(99), {}, 3, +1, Filled(99), kFull},
        {"removing from 99 cards", Filled(99), {}, 100, -1, With(Filled(99), 100, 3), nullptr},
        {"a fourth copy of a name", {{3, 3}}, {{3, 4}}, 3, +1, {{3, 4}}, nullptr},
        {"a fifth copy of a name", {{3, 4}}, {{3, 9}}, 3, +1, {{3, 4}}, kName},
        {"two numbers of one name, either", {{1, 2}, {2, 2}}, {}, 2, +1, {{1, 2}, {2, 2}}, kName},
        {"two numbers of one name, removing", {{1, 2}, {2, 2}}, {}, 1, -1, {{1, 1}, {2, 2}}, nullptr},
        {"owned once, in the deck once", {{3, 1}}, {{3, 1}}, 3, +1, {{3, 1}}, nullptr},
        {"not owned", {}, {{3, 0}}, 3, +1, {}, nullptr},
        {"removing a card not in the deck", {{6, 1}}, {}, 3, -1, {{6, 1}}, nullptr},
        {"the last copy leaves the deck", {{3, 1}, {6, 1}}, {}, 3, -1, {{6, 1}}, nullptr},
        {"a new card goes last", {{3, 1}, {6, 1}}, {}, 1, +1, {{3, 1}, {6, 1}, {1, 1}}, nullptr},
        // More copies than are owned (cards lost since the deck was made) can still be removed.
        {"holding more than owned, removing", {{3, 3}}, {{3, 1}}, 3, -1, {{3, 2}}, nullptr},
        {"holding more than owned, adding", {{3, 3}}, {{3, 1}}, 3, +1, {{3, 3}}, nullptr},
        // A card missing from the table still lets the name count see the cards after it.
        {"a missing card before a name's four", {{999, 1}, {1, 2}, {2, 2}}, {}, 1, +1, {{999, 1}, {1, 2}, {2, 2}}, kName},
        // Cards without a name count only their own copies.
        {"another nameless card", {{4, 4}}, {{5, 1}}, 5, +1, {{4, 4}, {5, 1}}, nullptr},
        {"a fifth copy of a nameless card", {{4, 4}}, {}, 4, +1, {{4, 4}}, kName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Owned counts set by one case would otherwise reach the next ones: after "not owned",
        // card 3 would stay at 0.
        SetUp();
        SetTmpDeck(c.deck);
        for (const auto& [no, n] : c.owned) Own(no, n);
        const char* message = DeckEditAddDelCard(Ix(c.card), c.change);
        EXPECT_EQ(TmpDeck(), c.after);
        if (c.message)
            EXPECT_STREQ(message, c.message);
        else
            EXPECT_EQ(message, nullptr) << message;
    }
}

// Tells apart the answers that look alike in the click rule. Three copies with one owned refuse an
// addition but still allow a removal, and a card not in the deck or a position without a card
// changes nothing. Owned counts are asked for just outside both ends of the table, where the
// answer is -1.
TEST_F(DeckEditTest, ChangeAnswers)
{
    SetTmpDeck({{3, 3}});
    Own(3, 1);
    EXPECT_EQ(DeckEditChangeDeckCard(Ix(3), +1), DECKEDIT_CHANGE_REFUSED);
    EXPECT_EQ(DeckEditChangeDeckCard(Ix(6), -1), DECKEDIT_CHANGE_NOTHING);
    EXPECT_EQ(DeckEditChangeDeckCard(Ix(3), -1), DECKEDIT_CHANGE_DONE);
    EXPECT_EQ(DeckEditChangeDeckCard(5000, +1), DECKEDIT_CHANGE_NOTHING);
    EXPECT_EQ(DeckEditGetOwnCardNum(-1), -1);
    EXPECT_EQ(DeckEditGetOwnCardNum(int32_t(OWNCARD_TABLE_SIZE)), -1);
}

// The counters come in threes for each faction: characters, breaks, then their sum. Faction 3
// therefore starts at 3 * 3 = 9, and its 20 characters show in 9 and 11; a break of faction 1
// shows in 4 and 5. The totals over all factions follow under their own names.
TEST_F(DeckEditTest, Counters)
{
    struct Case {
        const char* what;
        Deck deck;
        std::vector<std::pair<int, int>> shown;  // counter, value; the others show 0
    };
    const Deck example = {{100, 4}, {101, 4}, {102, 4}, {200, 4}, {201, 4},
                          {300, 4}, {301, 4}, {302, 4}, {303, 4}, {304, 4}};
    Deck withStrays = example;
    // The unknown card goes in second, so a count that stopped at it would lose the entries behind
    // it. With both strays the deck holds 45 copies, yet the total stays 40.
    withStrays.insert(withStrays.begin() + 1, {999, 3});
    withStrays.push_back({7, 2});
    const Case cases[] = {
        {"12 and 8 of faction 0, 20 of faction 3", example,
         {{0, 12}, {1, 8}, {2, 20}, {9, 20}, {11, 20}, {DECKEDIT_NUM_TOTALC, 32}, {DECKEDIT_NUM_TOTALB, 8}, {DECKEDIT_NUM_TOTAL, 40}}},
        {"a card not in the table and one of faction 5 are not counted", withStrays,
         {{0, 12}, {1, 8}, {2, 20}, {9, 20}, {11, 20}, {DECKEDIT_NUM_TOTALC, 32}, {DECKEDIT_NUM_TOTALB, 8}, {DECKEDIT_NUM_TOTAL, 40}}},
        {"one break of faction 1", {{3, 1}}, {{4, 1}, {5, 1}, {DECKEDIT_NUM_TOTALB, 1}, {DECKEDIT_NUM_TOTAL, 1}}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetTmpDeck(c.deck);
        // Left unset on purpose of the check: the function has to write every counter, including
        // the zeros of an empty deck.
        int nums[DECKEDIT_NUM_NUM];
        DeckEditCountInfNum(nums);
        int expected[DECKEDIT_NUM_NUM] = {};
        for (const auto& [i, v] : c.shown) expected[i] = v;
        EXPECT_EQ(std::vector<int>(nums, nums + DECKEDIT_NUM_NUM), std::vector<int>(expected, expected + DECKEDIT_NUM_NUM));
    }
}

// The main deck is written only when the counters add up to 40 and its cards are owned; another
// deck may be short. A refusal must leave the stored deck untouched.
TEST_F(DeckEditTest, WritingTheDeckBack)
{
    Deck forty;
    for (uint16_t no = 100; no <= 109; no++) forty.push_back({no, 4});
    Deck thirtyNine = forty;
    thirtyNine.back().second = 3;
    // 39 counted cards and one of faction 5 make 40 copies, but the counted total is 39, so the
    // main deck is refused.
    Deck fortyWithOdd = thirtyNine;  // 40 entries' worth, but the odd card has no counter
    fortyWithOdd.push_back({7, 1});
    struct Case {
        const char* what;
        int deck;  // the current deck; deck 0 is the main deck
        Deck edited;
        std::vector<std::pair<uint16_t, uint8_t>> owned;
        int answer;
    };
    const Case cases[] = {
        {"main deck of 40", 0, forty, {}, 1},
        {"main deck of 39", 0, thirtyNine, {}, 0},
        {"main deck counted 39", 0, fortyWithOdd, {}, 0},
        {"main deck with a card not owned", 0, forty, {{105, 0}}, 0},
        {"another deck of 39", 3, thirtyNine, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        for (const auto& [no, n] : c.owned) Own(no, n);
        GlobalSetCurDeckIx(c.deck);
        strcpy(GlobalGetCurDeck()->szName, "Keep");
        // An old entry that a successful write has to replace and a refused one has to keep.
        GlobalGetCurDeck()->entry[0] = DECKENTRY{6, 1, 1};
        const DECKDATA before = *GlobalGetCurDeck();
        SetTmpDeck(c.edited);
        ASSERT_EQ(DeckEditCopyTmpDeckToUserData(), c.answer);
        const DECKDATA* deck = GlobalGetCurDeck();
        EXPECT_STREQ(deck->szName, "Keep");
        if (c.answer) {
            // Counts entries up to the first empty one, testing the bound first so that a full
            // deck is not read past its end.
            size_t n = 0;
            while (n < size_t(DECK_ENTRY_NUM) && deck->entry[n].cardNo) n++;
            ASSERT_EQ(n, c.edited.size());
            for (size_t i = 0; i < n; i++) EXPECT_EQ(deck->entry[i].num, c.edited[i].second);
        } else {
            EXPECT_EQ(memcmp(deck, &before, sizeof before), 0);
        }
    }
    GlobalSetCurDeckIx(3);
    // A deck that uses every one of the DECK_ENTRY_NUM entries is refused, even in a slot that
    // accepted 39 cards above.
    g_DeckEditTmpDeck.assign(DECK_ENTRY_NUM, DECKENTRY{6, 1, 1});
    EXPECT_EQ(DeckEditCopyTmpDeckToUserData(), 0);
}

// The deck view filters by the snapshot and not by the deck under edit. Removing the last copy of
// card 3 drops its deck entry, but the card stays in the snapshot until the next one is taken.
TEST_F(DeckEditTest, SnapshotKeepsRemovedCardsUntilRenewed)
{
    SetTmpDeck({{3, 1}, {6, 2}});
    DeckEditTakeSnapshot();
    DeckEditAddDelCard(Ix(3), -1);
    EXPECT_EQ(DeckEditIsCardInSnapshot(Ix(3)), 1);
    DeckEditTakeSnapshot();
    EXPECT_EQ(DeckEditIsCardInSnapshot(Ix(3)), 0);
    EXPECT_EQ(DeckEditIsCardInSnapshot(Ix(6)), 1);
}

// Entry 2 is left empty, so the copy ends after two cards and the one in entry 3 is not reached.
TEST_F(DeckEditTest, CurrentDeckIsCopiedUpToItsFirstEmptyEntry)
{
    DECKDATA* deck = GlobalGetCurDeck();
    deck->entry[0] = DECKENTRY{3, 1, 2};
    deck->entry[1] = DECKENTRY{6, 1, 1};
    deck->entry[3] = DECKENTRY{1, 1, 1};
    DeckEditCopyCurDeckToTmpDeck();
    EXPECT_EQ(TmpDeck(), (Deck{{3, 2}, {6, 1}}));
}

// The scores fit a weight of 4 to the power of the races left, counting the race itself, and
// halved when the card has a further race. With A and B chosen, A alone gives 16 and B alone 4; A
// with C gives 8, and A with B gives 8 + 2 = 10. So an earlier race outranks later ones, and a
// purer card outranks a mixed one.
TEST_F(DeckEditTest, RaceScores)
{
    const std::vector<uint32_t> ab = {kRaceA, kRaceB};
    const std::pair<uint16_t, int64_t> cases[] = {{400, 16}, {401, 10}, {402, 8}, {403, 4}, {404, 2}, {405, 0}};
    for (const auto& [no, score] : cases) EXPECT_EQ(DeckEditGetScoreByIcon(GlobalFindCard(no, 1), ab), score) << no;
    // 31 races: the first alone still outweighs all the others together.
    std::vector<uint32_t> many;
    for (int i = 0; i < DECKEDIT_RACE_MAX; i++) many.push_back(uint32_t(DeckEditRaceIconTbl[i].dwId));
    // With 31 races the first alone weighs 4^31 = 2^62, which still fits a signed 64-bit score.
    // The other 30, each halved, sum to about a third of that. The expected value needs row 0 of
    // the race table to carry bit 0.
    CARDDATA first, rest;
    first.iconMask0 = 1;
    rest.iconMask0 = 0x7FFFFFFEu;  // races 1 to 30
    const int64_t a = DeckEditGetScoreByIcon(&first, many), b = DeckEditGetScoreByIcon(&rest, many);
    EXPECT_EQ(a, int64_t(1) << 62);
    EXPECT_GT(b, 0);
    EXPECT_GT(a, b);
}

// Walks the table to its end row, whose id is -1. Each id is checked against the range of the
// object table before it is used as an index there.
TEST_F(DeckEditTest, RaceTableNamesEachPopUpButtonOnce)
{
    uint64_t all = 0;
    int rows = 0;
    for (const DECKEDITRACEICON* row = DeckEditRaceIconTbl; row->dwId != -1; row++, rows++) {
        ASSERT_GE(row->dwId, 0);
        ASSERT_LT(row->dwId, OBJID_NUM);
        EXPECT_EQ(std::string(g_ObjIdTable[row->dwId].name).rfind("icon_BTN_check", 0), 0u) << row->dwId;
        // True for a single bit but also for zero. The final comparison closes that gap: as many
        // distinct bits as there are rows can only come from one bit in each row.
        EXPECT_EQ(row->qwMask & (row->qwMask - 1), 0u) << row->dwId;
        EXPECT_EQ(all & row->qwMask, 0u) << row->dwId;
        all |= row->qwMask;
    }
    EXPECT_EQ(rows, DECKEDIT_RACE_NUM);
    EXPECT_EQ(all, (uint64_t(1) << DECKEDIT_RACE_NUM) - 1);
    // An id that is not a race button has no mask.
    EXPECT_EQ(DeckEditGetMaskById(21), 0u);
}

// A faction button lets its faction through, while a kind button demands its kind, so pressing
// both kinds leaves nothing. Chosen races count only while the race switch is on. Without match
// mode one chosen race is enough; with it the card must have all of them, but may have others too:
// A alone still shows 401 and 402.
TEST_F(DeckEditTest, Filter)
{
    struct Case {
        const char* what;
        std::vector<int> checked;  // besides the five factions
        std::vector<int> unchecked;
        std::vector<uint32_t> races;
        bool match;
        std::vector<uint16_t> shown;
    };
    const Case cases[] = {
        {"everything", {}, {}, {}, false, {400, 401, 402, 403, 404, 405}},
        {"faction 2 off", {}, {DECKEDIT_CHK_W}, {}, false, {400, 401, 403, 404, 405}},
        {"characters only", {DECKEDIT_CHK_C}, {}, {}, false, {400, 401, 403}},
        {"breaks only", {DECKEDIT_CHK_B}, {}, {}, false, {402, 404, 405}},
        {"characters and breaks only", {DECKEDIT_CHK_C, DECKEDIT_CHK_B}, {}, {}, false, {}},
        {"race filter without races", {DECKEDIT_CHK_I}, {}, {}, false, {400, 401, 402, 403, 404, 405}},
        {"races chosen but the filter off", {}, {}, {kRaceA}, true, {400, 401, 402, 403, 404, 405}},
        {"A or B", {DECKEDIT_CHK_I}, {}, {kRaceA, kRaceB}, false, {400, 401, 402, 403, 404}},
        {"exactly A and B", {DECKEDIT_CHK_I}, {}, {kRaceA, kRaceB}, true, {401}},
        {"A alone in match mode", {DECKEDIT_CHK_I}, {}, {kRaceA}, true, {400, 401, 402}},
        {"deck view", {DECKEDIT_CHK_DECKLIST}, {}, {}, false, {400, 403}},
    };
    SetTmpDeck({{400, 1}, {403, 2}});
    DeckEditTakeSnapshot();
    // Card 7 belongs to a faction without a button, so it is expected in none of the results.
    const uint16_t pool[] = {400, 401, 402, 403, 404, 405, 7};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DECKEDITFILTER filter;
        // Relies on the five faction buttons having consecutive numbers.
        for (int f = DECKEDIT_CHK_E; f <= DECKEDIT_CHK_K; f++) filter.bChecked[f] = true;
        for (int b : c.checked) filter.bChecked[b] = true;
        for (int b : c.unchecked) filter.bChecked[b] = false;
        filter.vRaceIds = c.races;
        filter.bRaceMatch = c.match;
        std::vector<uint16_t> shown;
        for (uint16_t no : pool)
            if (DeckEditCardShown(Ix(no), filter)) shown.push_back(no);
        EXPECT_EQ(shown, c.shown);
    }
    DECKEDITFILTER all;
    std::fill(std::begin(all.bChecked), std::end(all.bChecked), false);
    EXPECT_EQ(DeckEditCardShown(5000, all), 0);
}

// Cards equal under the pressed buttons fall back to category and number. For "mental low", 502
// has 1 and comes first; 500 and 501 both have 3 and follow by number. With attack pressed as
// well, that tie goes to 501, whose attack is 5 against 1.
TEST_F(DeckEditTest, Order)
{
    struct Case {
        const char* what;
        std::vector<int> checked;
        std::vector<uint32_t> races;
        std::vector<uint16_t> cards;  // card numbers of category 1; 50 is of category 0
        std::vector<uint16_t> sorted;
    };
    const Case cases[] = {
        {"no button: category, then number", {}, {}, {502, 50, 500, 501}, {50, 500, 501, 502}},
        {"race score", {DECKEDIT_CHK_I}, {kRaceA, kRaceB}, {405, 403, 401, 404, 400, 402}, {400, 401, 402, 403, 404, 405}},
        {"mental high, then attack high", {DECKEDIT_CHK_MB, DECKEDIT_CHK_ATTACKB}, {}, {502, 500, 501}, {501, 500, 502}},
        {"mental low", {DECKEDIT_CHK_MS}, {}, {500, 501, 502}, {502, 500, 501}},
        {"attack low", {DECKEDIT_CHK_ATTACKS}, {}, {502, 501, 500}, {500, 501, 502}},
        {"endurance high", {DECKEDIT_CHK_DB}, {}, {500, 501, 502}, {502, 500, 501}},
        {"endurance low", {DECKEDIT_CHK_DS}, {}, {500, 502, 501}, {501, 500, 502}},
        {"named first", {DECKEDIT_CHK_N}, {}, {501, 502, 500}, {500, 502, 501}},
        {"nameless first", {DECKEDIT_CHK_NON}, {}, {502, 500, 501}, {501, 500, 502}},
        {"new first", {DECKEDIT_CHK_NEW}, {}, {500, 501, 502}, {502, 500, 501}},
    };
    // Makes 502 the only new card. It stays new in every case, which shows that this has no effect
    // until the button for new cards is pressed.
    g_DeckEditLastOwn[Ix(502)] = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DECKEDITFILTER filter;
        for (int b : c.checked) filter.bChecked[b] = true;
        filter.vRaceIds = c.races;
        std::vector<uint32_t> ix;
        for (uint16_t no : c.cards) ix.push_back(no == 50 ? Ix(50, 0) : Ix(no));
        // std::sort needs a strict order from DeckEditCardBefore: a card must not come before
        // itself, nor two cards each before the other.
        std::sort(ix.begin(), ix.end(), [&filter](uint32_t a, uint32_t b) { return DeckEditCardBefore(a, b, filter); });
        std::vector<uint16_t> sorted;
        for (uint32_t i : ix) sorted.push_back(GlobalGetCardByIx(i)->cardNo);
        EXPECT_EQ(sorted, c.sorted);
    }
}
