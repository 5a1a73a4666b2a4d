/*
 * Checks the card table from two directions. The first tests build it straight from records and
 * look at sorting, lookups and name ownership; the later ones write header and data files for up
 * to two card sets, then load them through PackSetup and CardTableSetup, which must run in that
 * order. Damaged files, entries and name offsets are then used to show that a bad set is dropped
 * whole while the other one still loads. The table, the pack and g_Memory are global, so the
 * fixtures release them after each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "Gloabel.h"
#include "card_fixture.h"
#include "memory.h"
#include "pack.h"

namespace {

// The record keeps the caller's pointer as its name, so the string has to live until the table or
// the file builder has used it.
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
    // The two sets are merged before sorting: category 0 holds 9, category 1 holds 3, 4 and 5 from
    // both sets, and category 2 holds 2. The category runs therefore start at 0, 1 and 4.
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
    // Category 0 is empty and its first index is 0, where card 1 of category 1 sits. Looking up
    // card 1 in category 0 thus meets a matching number, and only the category check turns it
    // away.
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
    // Assigning to the string ends the life of the pointer handed over above, so the table can
    // still answer "Copied" only from its own storage.
    name = "Changed";
    EXPECT_STREQ(GlobalFindCard(1, 1)->name, "Copied");
    EXPECT_STREQ(GlobalFindCard(2, 1)->name, "");
}

namespace {

std::vector<uint8_t> Picture(uint32_t size, uint8_t fill)
{
    return std::vector<uint8_t>(size, fill);
}

class CardFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The pool has to exist before the pack and the card table are set up; TearDown releases
        // it last.
        ASSERT_NE(g_Memory.Create(4 * 1024 * 1024), 0u);
        std::filesystem::create_directories(folder.File("DAT"));
    }
    void TearDown() override
    {
        CardTableRelease();
        PackRelease();
        g_Memory.Release();
    }
    void WriteSet(int set, const std::vector<CARDDATA>& records, const std::vector<std::vector<uint8_t>>& pictures)
    {
        std::vector<uint8_t> hed, dat;
        // Entry 0 of a set holds its card records and the pictures follow, so pictures[0] becomes
        // entry 1.
        CardMakeFiles(records, pictures, hed, dat);
        WriteBytes(SetPath(set, "hed"), hed);
        WriteBytes(SetPath(set, "dat"), dat);
    }
    std::string SetPath(int set, const char* ext)
    {
        char name[32];
        // Set 1 with "hed" gives DAT/card001.hed.
        snprintf(name, sizeof name, "DAT/card%03d.%s", set, ext);
        return folder.File(name);
    }
    TempProgramFolder folder{"cardfile"};
};

}  // namespace

TEST_F(CardFileTest, BothSetsAreReadFieldByFieldAndIndexedTogether)
{
    CARDDATA full = Card(5, 1, "Five");
    // Several values would not survive a read of the wrong width or sign: 200 is beyond a signed
    // byte, 0xBEEF beyond a signed 16-bit field, and iconMask0 uses both its highest and its
    // lowest bit.
    full.pictSet = 1;
    full.pictIx = 2;
    full.kind = CARD_KIND_BREAK;
    full.mental = 3;
    full.attack = 200;
    full.endurance = 7;
    full.cost = 4;
    full.factor = 2;
    full.faction = 4;
    full.drawBonus = 1;
    full.nameId = 0xBEEF;
    full.flags = CARD_FLAG_AGGRESSIVE;
    full.iconMask0 = 0x80000001;
    full.iconMask1 = 0x12345678;
    WriteSet(0, {Card(4, 1, "Four")}, {});
    WriteSet(1, {full, Card(3, 1, "Three")}, {});
    ASSERT_EQ(PackSetup(), 1);
    ASSERT_EQ(CardTableSetup(), 1);
    ASSERT_EQ(GlobalGetCardNum(), 3);
    EXPECT_STREQ(GlobalGetCardByIx(0)->name, "Three");
    EXPECT_STREQ(GlobalGetCardByIx(1)->name, "Four");
    const CARDDATA* c = GlobalGetCardByIx(2);
    EXPECT_STREQ(c->name, "Five");
    EXPECT_EQ(c->pictSet, 1);
    EXPECT_EQ(c->pictIx, 2);
    EXPECT_EQ(c->kind, CARD_KIND_BREAK);
    EXPECT_EQ(c->mental, 3);
    EXPECT_EQ(c->attack, 200);
    EXPECT_EQ(c->endurance, 7);
    EXPECT_EQ(c->cost, 4);
    EXPECT_EQ(c->factor, 2);
    EXPECT_EQ(c->faction, 4);
    EXPECT_EQ(c->drawBonus, 1);
    EXPECT_EQ(c->nameId, 0xBEEF);
    EXPECT_EQ(c->flags, CARD_FLAG_AGGRESSIVE);
    EXPECT_EQ(c->iconMask0, 0x80000001u);
    EXPECT_EQ(c->iconMask1, 0x12345678u);
    EXPECT_EQ(CardTableGet().headers[1].wCardNum, 2);
}

TEST_F(CardFileTest, ASetWithMissingFilesIsLeftOut)
{
    WriteSet(0, {Card(1, 1, "A")}, {Picture(10, 1)});
    WriteSet(1, {Card(2, 1, "B")}, {Picture(10, 2)});
    // Set 1 keeps its header file, but without the data file it gives neither cards nor pictures.
    std::filesystem::remove(SetPath(1, "dat"));
    ASSERT_EQ(PackSetup(), 1);
    ASSERT_EQ(CardTableSetup(), 1);
    EXPECT_EQ(GlobalGetCardNum(), 1);
    EXPECT_EQ(CardReadSize(1, 1, 0), 0u);
    uint8_t buf[10];
    EXPECT_EQ(CardReadPtr(1, 1, buf, nullptr, 0), 0);

    std::filesystem::remove(SetPath(0, "hed"));
    // Set up again with no release in between, so the new state must replace the old one: the
    // count drops from 1 to 0. A table without cards still counts as a successful set-up.
    ASSERT_EQ(PackSetup(), 1);
    ASSERT_EQ(CardTableSetup(), 1);
    EXPECT_EQ(GlobalGetCardNum(), 0);
}

TEST_F(CardFileTest, PictureOneOfAnIndexFollowsTheSetsCards)
{
    // 300 cards; picture p of kind 0 is entry p, of kind 1 entry p + 300.
    std::vector<CARDDATA> cards;
    for (int i = 1; i <= 300; i++) cards.push_back(Card(uint16_t(i), 1));
    std::vector<std::vector<uint8_t>> pictures;
    // Each picture is as many bytes long as its entry number, so the size alone tells which entry
    // was read: picture 7 of kind 1 is entry 7 + 300 = 307.
    for (uint32_t e = 1; e <= 310; e++) pictures.push_back(Picture(e, uint8_t(e)));
    WriteSet(0, cards, pictures);
    ASSERT_EQ(PackSetup(), 1);
    ASSERT_EQ(CardTableSetup(), 1);
    EXPECT_EQ(CardReadSize(0, 7, 0), 7u);
    EXPECT_EQ(CardReadSize(0, 7, 1), 307u);
    std::vector<uint8_t> buf(307);
    uint32_t read = 0;
    ASSERT_EQ(CardReadPtr(0, 7, buf.data(), &read, 1), 1);
    EXPECT_EQ(read, 307u);
    // The fill byte wraps as well: 307 - 256 = 51.
    EXPECT_EQ(buf, Picture(307, uint8_t(307)));
    EXPECT_EQ(CardReadSize(0, 11, 1), 0u);  // entry 311 is past the header file
    EXPECT_EQ(CardReadSize(2, 1, 0), 0u);
    EXPECT_EQ(CardReadSize(-1, 1, 0), 0u);
}

TEST_F(CardFileTest, ADataFileCutShortFailsTheRead)
{
    WriteSet(0, {Card(1, 1)}, {Picture(100, 9)});
    std::vector<uint8_t> dat = ReadBytes(SetPath(0, "dat"));
    // One missing byte is enough. The picture's 100 bytes are no longer all there, and the read
    // must fail rather than hand over a short picture.
    dat.resize(dat.size() - 1);
    WriteBytes(SetPath(0, "dat"), dat);
    ASSERT_EQ(PackSetup(), 1);
    ASSERT_EQ(CardTableSetup(), 1);
    std::vector<uint8_t> buf(100);
    EXPECT_EQ(CardReadPtr(0, 1, buf.data(), nullptr, 0), 0);
}

TEST_F(CardFileTest, BrokenRecordsLeaveTheirSetOut)
{
    const std::vector<uint8_t> good = CardMakeEntry0({Card(1, 1, "A"), Card(2, 1, "B")});
    // Overwrites four bytes of a sound entry. The cases below use offset 8 for the unpacked size
    // and 12 for the compressed size.
    const auto withU32 = [&](size_t at, uint32_t v) {
        std::vector<uint8_t> e = good;
        memcpy(&e[at], &v, 4);
        return e;
    };
    std::vector<uint8_t> extra = good;
    // Byte 16 belongs to the length of the extra field.
    extra[16] = 200;  // an extra field that runs past the entry
    const struct {
        const char* what;
        std::vector<uint8_t> entry;
    } cases[] = {
        {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 10)},
        {"compressed data cut", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"compressed size past the entry", withU32(12, uint32_t(good.size()))},
        {"unpacked size too small for the records", withU32(8, 36)},
        {"unpacked size larger than the stream", withU32(8, 5000)},
        {"unpacked size absurd", withU32(8, 0xFFFFFFF0)},
        {"extra field past the entry", extra},
    };
    // The 10-byte cut ends inside the unpacked size. Two records of 36 bytes need 72, so an
    // unpacked size of 36 is too small, and 0xFFFFFFF0 would wrap to 0 in 32 bits if just 16 were
    // added to it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CardSetHeader header;
        CardSetRecords records;
        EXPECT_EQ(CardParseEntry0(c.entry.data(), c.entry.size(), header, records), 0);
    }
    CardSetHeader header;
    CardSetRecords records;
    // The untouched entry parses, so each failure above comes from its one change.
    ASSERT_EQ(CardParseEntry0(good.data(), good.size(), header, records), 1);
    EXPECT_EQ(header.wCardNum, 2);
    ASSERT_EQ(records.records.size(), 2u);
    EXPECT_STREQ(records.records[1].name, "B");

    // On disk, a set whose records cannot be read contributes no cards.
    WriteSet(0, {Card(1, 1, "A")}, {});
    std::vector<uint8_t> hed, dat;
    CardMakeFiles({Card(2, 1, "B")}, {}, hed, dat);
    // This set has no pictures, so the cut falls at the end of its records. Set 0 must still load.
    dat.resize(dat.size() - 2);
    WriteBytes(SetPath(1, "hed"), hed);
    WriteBytes(SetPath(1, "dat"), dat);
    ASSERT_EQ(PackSetup(), 1);
    ASSERT_EQ(CardTableSetup(), 1);
    EXPECT_EQ(GlobalGetCardNum(), 1);
    EXPECT_STREQ(GlobalGetCardByIx(0)->name, "A");
}

TEST(CardRecordTest, NameOffsetsAreChecked)
{
    std::vector<uint8_t> block = CardPackRecords({Card(1, 1, "Name")});
    // One record of 36 bytes, then "Name" with its terminator at 36 to 40.
    ASSERT_EQ(block.size(), 36u + 5);
    const auto withOffset = [&](uint32_t offset) {
        std::vector<uint8_t> b = block;
        // The name offset is stored at byte 32 of the record and counts from the start of the
        // block.
        memcpy(&b[32], &offset, 4);
        return b;
    };
    const struct {
        uint32_t offset;
        bool ok;
        const char* name;
    } cases[] = {
        {36, true, "Name"}, {38, true, "me"}, {0, true, ""}, {40, true, ""},
        {35, false, ""},    {41, false, ""},  {0xFFFFFFFF, false, ""},
    };
    // Offset 0 means no name, and 40 points at the terminator, so both give an empty string. 35
    // lies inside the record and 41 is the block's size, so the parser refuses both.
    for (const auto& c : cases) {
        const std::vector<uint8_t> b = withOffset(c.offset);
        CardSetRecords out;
        EXPECT_EQ(CardParseRecords(b.data(), b.size(), 1, out), c.ok ? 1 : 0) << c.offset;
        if (c.ok) {
            EXPECT_STREQ(out.records[0].name, c.name) << c.offset;
        }
    }
    // A name that runs to the block's end still ends there.
    std::vector<uint8_t> open = block;
    // Overwrites the only terminator, so the parser has to end the name itself.
    open.back() = 'X';
    CardSetRecords out;
    ASSERT_EQ(CardParseRecords(open.data(), open.size(), 1, out), 1);
    EXPECT_STREQ(out.records[0].name, "NameX");
    // More records than the block holds.
    EXPECT_EQ(CardParseRecords(block.data(), block.size(), 2, out), 0);
}
