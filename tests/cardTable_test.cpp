#include <gtest/gtest.h>

#include "Gloabel.h"

namespace {

CARDDATA Card(uint16_t cardNo, uint16_t category, const char* name = "")
{
    CARDDATA c;
    c.cardNo = cardNo;
    c.category = category;
    c.name = name;
    return c;
}

class CardTableTest : public testing::Test {
protected:
    void TearDown() override { CardTableRelease(); }
};

}  // namespace

TEST_F(CardTableTest, IndexIsSortedByCategoryThenNumberAcrossBothSets)
{
    ASSERT_EQ(CardTableSetupFromRecords({Card(4, 1), Card(2, 2)}, {Card(5, 1), Card(3, 1), Card(9, 0)}), 1);
    ASSERT_EQ(GlobalGetCardNum(), 5);
    const uint16_t want[][2] = {{0, 9}, {1, 3}, {1, 4}, {1, 5}, {2, 2}};
    for (uint32_t i = 0; i < 5; i++) {
        EXPECT_EQ(GlobalGetCardByIx(i)->category, want[i][0]) << i;
        EXPECT_EQ(GlobalGetCardByIx(i)->cardNo, want[i][1]) << i;
    }
    EXPECT_EQ(CardTableGet().firstIx[0], 0u);
    EXPECT_EQ(CardTableGet().firstIx[1], 1u);
    EXPECT_EQ(CardTableGet().firstIx[2], 4u);
    EXPECT_EQ(GlobalGetCardByIx(5), nullptr);
    EXPECT_EQ(GlobalGetCardByIx(uint32_t(-1)), nullptr);
}

TEST_F(CardTableTest, LookupsWalkOnlyTheCategoryRun)
{
    ASSERT_EQ(CardTableSetupFromRecords({Card(1, 1, "A"), Card(7, 1, "B")}, {Card(7, 2, "C")}), 1);
    EXPECT_STREQ(GlobalFindCard(7, 1)->name, "B");
    EXPECT_STREQ(GlobalFindCard(7, 2)->name, "C");
    EXPECT_EQ(GlobalGetCardIx(7, 2), 2u);
    EXPECT_EQ(GlobalFindCard(3, 1), nullptr);
    // A category with no cards keeps first index 0 and finds nothing.
    EXPECT_EQ(GlobalFindCard(1, 0), nullptr);
    EXPECT_EQ(GlobalFindCard(1, 3), nullptr);
    // An absent card answers the index of the first card.
    EXPECT_EQ(GlobalGetCardIx(99, 1), 0u);
}

TEST_F(CardTableTest, NamesAreCopiedIntoTheTable)
{
    std::string name = "Copied";
    ASSERT_EQ(CardTableSetupFromRecords({Card(1, 1, name.c_str()), Card(2, 1)}, {}), 1);
    name = "Changed";
    EXPECT_STREQ(GlobalFindCard(1, 1)->name, "Copied");
    EXPECT_STREQ(GlobalFindCard(2, 1)->name, "");
}
