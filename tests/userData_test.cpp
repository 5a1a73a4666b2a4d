/*
 * The tests check the deck validation codes and the deck accessors against a table of 60 cards
 * built in memory. Before each test the fixture fills the global card table and resets the global
 * user data with every card owned; afterwards it releases the table and clears the data. Small
 * helpers assemble decks from lists of entries, so a case reads as a sum of copies.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Gloabel.h"
#include "card_fixture.h"

namespace {

class UserDataTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Cards 1 to 60 of category 1; cards 50 and 51 share one name, 52 and 53 have none.
        for (int i = 1; i <= 60; i++) names.push_back(i == 51 ? "card50" : "card" + std::to_string(i));
        // Pointers from c_str() are taken only now that names is complete, because growing the
        // vector could move the strings and leave them dangling.
        std::vector<CARDDATA> cards;
        for (int i = 1; i <= 60; i++) {
            CARDDATA c;
            c.cardNo = uint16_t(i);
            c.category = 1;
            c.name = i == 52 || i == 53 ? "" : names[size_t(i - 1)].c_str();
            cards.push_back(c);
        }
        CardTableSetupFromRecords(cards, {});
        g_UserData = USERDATA();
        // The 1 marks a card as owned and does not limit copies: a deck with two of card 39 still
        // passes.
        for (int i = 0; i < 60; i++) g_UserData.byOwnCard[i] = 1;
    }
    void TearDown() override
    {
        CardTableRelease();
        g_UserData = USERDATA();
    }
    std::vector<std::string> names;
};

DECKDATA Deck(const std::vector<DECKENTRY>& entries)
{
    DECKDATA d;
    // Nothing checks the length, so the list must fit the entry array; the longest one here has 42
    // entries.
    for (size_t i = 0; i < entries.size(); i++) d.entry[i] = entries[i];
    return d;
}

// n entries of one copy each, from card first up.
std::vector<DECKENTRY> Singles(int first, int n)
{
    std::vector<DECKENTRY> e;
    for (int i = 0; i < n; i++) e.push_back({uint16_t(first + i), 1, 1});
    return e;
}

std::vector<DECKENTRY> Join(std::vector<DECKENTRY> a, const std::vector<DECKENTRY>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST_F(UserDataTest, CheckDeckCodes)
{
    g_UserData.byOwnCard[GlobalGetCardIx(40, 1)] = 0;
    // A valid deck holds exactly 40 copies, such as 38 singles plus 2, with at most 4 under one
    // name. The zero-copy case sums to 20 + 0 + 21 = 41 and gives 2; stopping at the empty entry
    // would count 20 and give 3. Both 41-card runs of singles include the unowned card 40, yet
    // report the excess first.
    const struct {
        const char* what;
        std::vector<DECKENTRY> entries;
        int code;
    } cases[] = {
        {"valid", Join(Singles(1, 38), {{39, 1, 2}}), 0},
        {"41 copies", Join(Singles(1, 38), {{39, 1, 3}}), 2},
        {"39 copies", Join(Singles(1, 37), {{39, 1, 2}}), 3},
        {"41 different cards", Singles(1, 41), 2},
        {"empty", {}, 3},
        {"an entry of 0 copies does not hide the rest", Join(Join(Singles(1, 20), {{21, 1, 0}}), Singles(22, 21)), 2},
        {"4 copies of one card", Join(Singles(1, 36), {{39, 1, 4}}), 0},
        {"5 copies of one card", Join(Singles(1, 35), {{39, 1, 5}}), 4},
        {"3 and 2 of one name", Join(Singles(1, 35), {{50, 1, 3}, {51, 1, 2}}), 4},
        {"2 and 2 of one name", Join(Singles(1, 36), {{50, 1, 2}, {51, 1, 2}}), 0},
        {"cards without a name count apart", Join(Singles(1, 32), {{52, 1, 4}, {53, 1, 4}}), 0},
        {"not owned", Join(Singles(1, 38), {{40, 1, 2}}), 5},
        {"not in the table", Join(Singles(1, 38), {{99, 1, 2}}), 7},
        {"wrong category", Join(Singles(1, 38), {{39, 2, 2}}), 7},
        {"later entry not in the table", Join(Join(Singles(1, 37), {{45, 1, 1}}), {{99, 1, 2}}), 7},
    };
    for (const auto& c : cases) {
        const DECKDATA deck = Deck(c.entries);
        EXPECT_EQ(GlobalCheckDeck(&deck), c.code) << c.what;
    }
}

TEST_F(UserDataTest, AccessorsIgnoreIndicesOutsideTheDecks)
{
    EXPECT_EQ(GlobalGetDeck(-1), nullptr);
    EXPECT_EQ(GlobalGetDeck(9), nullptr);
    EXPECT_EQ(GlobalGetDeck(8), &g_UserData.deck[8]);
    GlobalSetCurDeckIx(4);
    GlobalSetCurDeckIx(9);
    GlobalSetCurDeckIx(-1);
    // Both out-of-range calls left the earlier choice of 4 alone.
    EXPECT_EQ(GlobalGetCurDeckIx(), 4);
    EXPECT_EQ(GlobalGetCurDeck(), &g_UserData.deck[4]);
    EXPECT_EQ(GlobalGetOwnCardTbl(), g_UserData.byOwnCard);
}

TEST_F(UserDataTest, OnlyAValidDeckBecomesTheMainDeck)
{
    g_UserData.deck[2] = Deck(Join(Singles(1, 38), {{39, 1, 2}}));
    g_UserData.deck[3] = Deck(Singles(1, 10));
    // Deck 3 holds only 10 copies, so it is refused, and the main deck stays at 0 until the valid
    // 40-copy deck 2 is chosen.
    EXPECT_EQ(GlobalSetMainDeckIx(3), 0);
    EXPECT_EQ(GlobalSetMainDeckIx(9), 0);
    EXPECT_EQ(GlobalSetMainDeckIx(-1), 0);
    EXPECT_EQ(GlobalGetMainDeckIx(), 0);
    EXPECT_EQ(GlobalSetMainDeckIx(2), 1);
    EXPECT_EQ(GlobalGetMainDeckIx(), 2);
}
