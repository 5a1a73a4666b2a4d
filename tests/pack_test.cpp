/*
 * Writes small packs and card files into a temporary program folder and checks how the game
 * indexes and reads them. PackLoadHeaders loads the name lists and header tables, ResIxFind turns
 * a name into an entry and pack number, and the read functions take that pair and fetch the data
 * from disk. PackSetup does the same loading and adds the data key from the settings and the card
 * headers. Several tests change files between calls, so they also show that loading again replaces
 * the earlier state.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "card_fixture.h"
#include "dataKey.h"
#include "leBytes.h"
#include "log.h"
#include "memory.h"
#include "pack.h"
#include "pack_fixture.h"
#include "plat_file.h"
#include "setting.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

class PackTest : public testing::Test {
protected:
    // The key and the log are global to the process, so a key left behind by one test would make
    // the next one's name lists unreadable.
    void SetUp() override
    {
        PlatSetProgramFolder(folder.Path().c_str());
        g_Log.Reset();
        DataKeyReset();
        ASSERT_NE(g_Memory.Create(8 * 1024 * 1024), 0u);
    }
    void TearDown() override
    {
        // Must come before the heap is released, as the card scratch buffer is allocated from
        // g_Memory.
        PackRelease();
        g_Memory.Release();
        g_Log.Reset();
    }
    void Pack(int n, const std::vector<PackFixtureEntry>& entries) { WriteFixturePack(folder.Path(), n, entries); }
    fs::path Dat(const char* name) const { return fs::path(folder.Path()) / "DAT" / name; }
    TempProgramFolder folder{"pack"};
};

TEST_F(PackTest, ResourceIndexSkipsEmptyLinesAndPrefersTheLowerPack)
{
    Pack(0, {{"title.bmp", Bytes("T")}, {"", {}}, {"cursor.bmp", Bytes("C")}, {"shared.bmp", Bytes("S0")}});
    Pack(1, {{"shared.bmp", Bytes("S1")}, {"only1.bmp", Bytes("O")}});
    ASSERT_EQ(PackLoadHeaders(), 1);
    int pack = -1;
    // The empty name takes no number, so cursor.bmp is entry 1 although it is the third line of
    // the list. Counting lines instead would read the wrong data, as the check on 'C' below shows.
    EXPECT_EQ(ResIxFind("cursor.bmp", &pack), 1);
    EXPECT_EQ(pack, 0);
    EXPECT_EQ(ResIxFind("shared.bmp", &pack), 2);
    EXPECT_EQ(pack, 0);
    EXPECT_EQ(ResIxFind("only1.bmp", &pack), 1);
    EXPECT_EQ(pack, 1);
    // Names are matched whole and with their case. A miss returns -1 and sets the pack to 99
    // rather than leaving the old value in place.
    EXPECT_EQ(ResIxFind("Cursor.bmp", &pack), -1);
    EXPECT_EQ(pack, 99);
    EXPECT_EQ(ResIxFind("cursor", &pack), -1);

    // The name and the entry it resolves to agree.
    const int ix = ResIxFind("cursor.bmp", &pack);
    char got[4] = {};
    ASSERT_EQ(PackGetEntrySize(ix, pack), 1u);
    ASSERT_EQ(PackReadEntry(ix, got, nullptr, pack), 1);
    EXPECT_EQ(got[0], 'C');
}

TEST_F(PackTest, ReadsPacksUpToTheFirstMissingOne)
{
    // Pack 5 exists but lies behind the gap at 4, so it is not loaded.
    for (int n : {0, 1, 2, 3, 5}) Pack(n, {{"p" + std::to_string(n), Bytes("x")}});
    ASSERT_EQ(PackLoadHeaders(), 1);
    for (int n = 0; n < 4; n++) EXPECT_NE(g_phPack[n], nullptr) << n;
    EXPECT_EQ(g_phPack[4], nullptr);
    EXPECT_EQ(g_phPack[5], nullptr);
    int pack;
    EXPECT_EQ(ResIxFind("p5", &pack), -1);

    // Name lists and header tables each stop at their own first missing file.
    fs::remove(Dat("pack02.hed"));
    ASSERT_EQ(PackLoadHeaders(), 1);
    EXPECT_EQ(g_phPack[2], nullptr);
    EXPECT_EQ(ResIxFind("p3", &pack), 0);
    EXPECT_EQ(pack, 3);
    // The name is found while the pack has no header table, so a hit from ResIxFind does not mean
    // that the entry can be read; its size is 0 then.
    EXPECT_EQ(PackGetEntrySize(0, 3), 0u);
}

TEST_F(PackTest, MissingPackZeroIsNoFailure)
{
    ASSERT_EQ(PackLoadHeaders(), 1);
    for (int n = 0; n < PACK_NUM; n++) ASSERT_EQ(g_phPack[n], nullptr);
    int pack;
    EXPECT_EQ(ResIxFind("anything", &pack), -1);
}

TEST_F(PackTest, HeaderTableSizeMustBeAMultipleOfTwelve)
{
    Pack(0, {{"a", Bytes("abc")}});
    Pack(1, {{"b", Bytes("def")}});
    ASSERT_EQ(PackSetup(), 1);
    // One more byte makes the table 13 bytes long, which is no whole number of 12-byte entries.
    // This fails the load, unlike a missing file.
    std::ofstream(Dat("pack01.hed"), std::ios::binary | std::ios::app) << "x";
    EXPECT_EQ(PackLoadHeaders(), 0);
    EXPECT_EQ(PackSetup(), 0);
    // An empty table is a pack of no entries.
    std::ofstream(Dat("pack01.hed"), std::ios::binary | std::ios::trunc);
    ASSERT_EQ(PackLoadHeaders(), 1);
    // An empty table gives a pointer and a count of 0, while a missing one leaves the pointer
    // null.
    EXPECT_NE(g_phPack[1], nullptr);
    EXPECT_EQ(PackGetEntryNum(1), 0u);
}

TEST_F(PackTest, EntryReadsAreCheckedAgainstTheFiles)
{
    Pack(0, {{"a", Bytes("hello")}, {"b", Bytes("world!")}});
    // Entry 2 claims 8 bytes at offset 8 of an 11-byte data file.
    std::vector<uint8_t> hed = ReadBytes(Dat("pack00.hed").string());
    LeAppend32(hed, 8);
    LeAppend32(hed, 8);
    LeAppend32(hed, 0);
    // Offset and size add up to 0x100000010, which in 32 bits would wrap round to 0x10, so the
    // check must not rely on such a sum.
    LeAppend32(hed, 0xFFFFFFF0u);
    LeAppend32(hed, 0x20);
    LeAppend32(hed, 0);
    WriteBytes(Dat("pack00.hed").string(), hed);
    ASSERT_EQ(PackLoadHeaders(), 1);
    EXPECT_EQ(PackGetEntryNum(0), 4u);
    EXPECT_EQ(PackGetEntrySize(1, 0), 6u);
    EXPECT_EQ(PackGetEntrySize(4, 0), 0u);
    EXPECT_EQ(PackGetEntrySize(0, 1), 0u);
    // -1 and 99 are what ResIxFind leaves after a miss; passed on as they are, they give size 0.
    EXPECT_EQ(PackGetEntrySize(-1, 0), 0u);
    EXPECT_EQ(PackGetEntrySize(0, 99), 0u);

    uint8_t buf[16] = {};
    // Starts from a value no read returns, so the checks show that it is set on success and
    // cleared to 0 on failure.
    uint32_t read = 99;
    ASSERT_EQ(PackReadEntry(1, buf, &read, 0), 1);
    EXPECT_EQ(read, 6u);
    EXPECT_EQ(std::string(buf, buf + 6), "world!");
    EXPECT_EQ(PackReadEntry(2, buf, &read, 0), 0);
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(PackReadEntry(3, buf, &read, 0), 0);
    EXPECT_EQ(PackReadEntry(4, buf, &read, 0), 0);
    EXPECT_EQ(PackReadEntry(0, buf, &read, 7), 0);

    uint8_t* block = nullptr;
    ASSERT_EQ(PackLoadEntry(0, &block, &read, 0), 1);
    EXPECT_EQ(std::string(block, block + read), "hello");
    // The loaded block belongs to the caller and is released with free, not through g_Memory.
    // After a failure the pointer is null and there is nothing to release.
    free(block);
    EXPECT_EQ(PackLoadEntry(3, &block, &read, 0), 0);  // an offset far beyond the file
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(PackLoadEntry(2, &block, &read, 0), 0);
    EXPECT_EQ(block, nullptr);

    fs::remove(Dat("pack00.dat"));
    // The header table is still in memory, but the data file is opened for the read itself, so
    // removing it makes the read fail.
    EXPECT_EQ(PackReadEntry(0, buf, &read, 0), 0);
}

TEST_F(PackTest, SetupReadsCardHeadersAndLeavesOutSetsWithoutData)
{
    fs::create_directories(fs::path(folder.Path()) / "dat");
    WriteBytes(folder.File("dat/card000.hed"), std::vector<uint8_t>(24, 1));
    WriteBytes(folder.File("dat/card000.dat"), Bytes("records"));
    // Set 1 gets a header but no data file, so it must be left out: null pointer and size 0.
    WriteBytes(folder.File("dat/card001.hed"), std::vector<uint8_t>(12, 2));
    ASSERT_EQ(PackSetup(), 1);
    uint32_t size = 0;
    ASSERT_NE(PackGetCardHeader(0, &size), nullptr);
    EXPECT_EQ(size, 24u);
    EXPECT_EQ(PackGetCardHeader(1, &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_NE(PackGetCardScratch(), nullptr);
    EXPECT_EQ(g_Memory.Size(PackGetCardScratch()), PACK_CARD_SCRATCH_SIZE);

    fs::remove(folder.File("dat/card000.hed"));
    // Set-up may be repeated without a release in between. The missing header drops set 0 and is
    // written to the log, yet the call still succeeds.
    ASSERT_EQ(PackSetup(), 1);
    EXPECT_EQ(PackGetCardHeader(0, &size), nullptr);
    const std::vector<uint8_t> log = ReadBytes(folder.File("Lumbrook.log"));
    EXPECT_NE(std::string(log.begin(), log.end()).find("[dat\\card000.hed] が見つかりません。\n"), std::string::npos);
}

TEST_F(PackTest, ReadWholeFileHandsOverOrFreesTheBlock)
{
    WriteBytes(folder.File("data.bin"), Bytes("abc"));
    uint8_t* block = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(ReadWholeFile("DATA.BIN", &block, &size), 1);
    EXPECT_EQ(std::string(block, block + size), "abc");
    free(block);
    // Passing null for the block asks for the size alone, so there is nothing to free. The next
    // call fails and has to overwrite block, which still holds the address freed above.
    EXPECT_EQ(ReadWholeFile("data.bin", nullptr, &size), 1);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(ReadWholeFile("none.bin", &block, &size), 0);
    EXPECT_EQ(block, nullptr);
}

TEST_F(PackTest, NameListsUseTheKeyInUse)
{
    WriteFixturePack(folder.Path(), 0, {{"keyed.bmp", Bytes("k")}}, "AnotherKey1");
    // A list made with another key is no load error; its names just cannot be found. Names are
    // decoded while loading, so after DataKeySet the headers have to be loaded again.
    ASSERT_EQ(PackLoadHeaders(), 1);
    int pack;
    EXPECT_EQ(ResIxFind("keyed.bmp", &pack), -1);
    ASSERT_EQ(DataKeySet("AnotherKey1"), 1);
    ASSERT_EQ(PackLoadHeaders(), 1);
    EXPECT_EQ(ResIxFind("keyed.bmp", &pack), 0);
    DataKeyReset();

    // The set-up takes the key from the settings; a value that is no key keeps the key in use.
    std::ofstream(folder.File("Lumbrook.ini")) << "[ORV]\r\ndatakey=AnotherKey1\r\n";
    g_Setting.Init(nullptr);
    ASSERT_EQ(PackSetup(), 1);
    EXPECT_EQ(ResIxFind("keyed.bmp", &pack), 0);
    EXPECT_STREQ(DataKeyGet(), "AnotherKey1");
    DataKeyReset();
    std::ofstream(folder.File("Lumbrook.ini")) << "[ORV]\r\ndatakey=not a key\r\n";
    // Init is not called again, yet the new value counts, so set-up reads the setting afresh. This
    // value contains spaces and is not accepted, so the default restored just before stays in use.
    ASSERT_EQ(PackSetup(), 1);
    EXPECT_STREQ(DataKeyGet(), DATAKEY_DEFAULT);
    fs::remove(folder.File("Lumbrook.ini"));
}

}  // namespace
