/*
 * Runs the card picture cache against real card files but with fake textures, so reference counts,
 * slot use and failed pictures can be checked without a display. A request goes through the card
 * table and the pack to FakeMake, and the last release goes to FakeFree. Both keep g_LiveTextures,
 * which shows whether the cache really freed a texture or just changed a count.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Gloabel.h"
#include "card_fixture.h"
#include "log.h"
#include "memory.h"
#include "pack.h"

namespace {

// A stand-in for the display's card textures: a picture whose first byte is
// 0xEE does not make one.
int g_LiveTextures = 0;
// The result is a one-byte block that serves as a unique address and must not be used as a
// texture. The size is tested first, so an empty picture is not read.
CCardTexture* FakeMake(const uint8_t* image, uint32_t size, int kind)
{
    if (!size || image[0] == 0xEE) return nullptr;
    g_LiveTextures++;
    return reinterpret_cast<CCardTexture*>(new uint8_t[1]{uint8_t(kind)});
}
// The cast back to uint8_t matters: delete[] must see the same type that FakeMake allocated.
void FakeFree(CCardTexture* tex)
{
    g_LiveTextures--;
    delete[] reinterpret_cast<uint8_t*>(tex);
}

CARDDATA Card(uint16_t cardNo, uint16_t pictIx, const char* name)
{
    CARDDATA c;
    c.cardNo = cardNo;
    c.category = 1;
    c.pictIx = pictIx;
    c.name = name;
    return c;
}

class CardCacheTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(g_Memory.Create(8 * 1024 * 1024), 0u);
        g_Log.Reset();
        std::filesystem::create_directories(folder.File("DAT"));
        // Cards 1 to 1100 share picture 1 (kind 0) and picture 1 + 1100 (kind 1);
        // card 2000 has the broken picture 2.
        std::vector<CARDDATA> cards;
        for (uint16_t i = 1; i <= 1100; i++) cards.push_back(Card(i, 1, "Shared"));
        cards.push_back(Card(2000, 2, "Broken"));
        // Picture n is stored at index n - 1, so card picture 1 of kind 1, number 1101, is at
        // index 1100. Index 1 is picture 2, the broken one.
        std::vector<std::vector<uint8_t>> pictures(1101 + 1, std::vector<uint8_t>(32, 0x11));
        pictures[1] = std::vector<uint8_t>(32, 0xEE);
        std::vector<uint8_t> hed, dat;
        CardMakeFiles(cards, pictures, hed, dat);
        WriteBytes(folder.File("DAT/card000.hed"), hed);
        WriteBytes(folder.File("DAT/card000.dat"), dat);
        ASSERT_EQ(PackSetup(), 1);
        ASSERT_EQ(CardTableSetup(), 1);
        GlobalSetCardTexProcs(FakeMake, FakeFree);
        GlobalCardCacheInit();
    }
    void TearDown() override
    {
        // The cache must be released while FakeFree is still set, since it frees the textures that
        // tests leave held. The live count is meaningful only after that.
        GlobalCardCacheRelease();
        EXPECT_EQ(g_LiveTextures, 0);
        GlobalSetCardTexProcs(nullptr, nullptr);
        CardTableRelease();
        PackRelease();
        g_Log.Reset();
        g_Memory.Release();
    }
    int LoggedFailures()
    {
        const std::vector<uint8_t> log = ReadBytes(folder.File("Lumbrook.log"));
        const std::string text(log.begin(), log.end());
        int n = 0;
        // Counts failures by the name of card 2000, so failures of the "Shared" cards would not
        // show up here.
        for (size_t at = text.find("Broken"); at != std::string::npos; at = text.find("Broken", at + 1)) n++;
        return n;
    }
    TempProgramFolder folder{"cardcache"};
};

}  // namespace

TEST_F(CardCacheTest, ReferencesAreCountedPerCardAndKind)
{
    CCardTexture* a = GlobalGetCardTex(1, 1, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(GlobalGetCardTex(1, 1, 0), a);
    CCardTexture* b = GlobalGetCardTex(1, 1, 1);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(g_LiveTextures, 2);

    // Two requests gave two references: the first release leaves 1 and the texture lives, the
    // second leaves 0 and frees it, and a third answers -1 because nothing is cached.
    EXPECT_EQ(GlobalReleaseCardTex(1, 1, 0), 1);
    EXPECT_EQ(g_LiveTextures, 2);
    EXPECT_EQ(GlobalReleaseCardTex(1, 1, 0), 0);
    EXPECT_EQ(g_LiveTextures, 1);
    EXPECT_EQ(GlobalReleaseCardTex(1, 1, 0), -1);
    EXPECT_EQ(GlobalReleaseCardTexByData(GlobalFindCard(1, 1), 1), 0);

    // Both references stay held on purpose of the check in TearDown, where releasing the cache
    // must still free the texture.
    EXPECT_EQ(GlobalGetCardTex(999, 1, 0), GlobalGetCardTex(999, 1, 0));
    EXPECT_EQ(GlobalGetCardTex(1, 2, 0), nullptr);  // no such card
    EXPECT_EQ(GlobalReleaseCardTex(1, 2, 0), 0);
    EXPECT_EQ(GlobalGetCardTexByData(nullptr, 0), nullptr);
}

TEST_F(CardCacheTest, APictureThatFailsIsLoggedOncePerCaching)
{
    EXPECT_EQ(GlobalGetCardTex(2000, 1, 0), nullptr);
    EXPECT_EQ(LoggedFailures(), 1);
    EXPECT_EQ(GlobalGetCardTex(2000, 1, 0), nullptr);
    EXPECT_EQ(LoggedFailures(), 1);
    // A failed picture is cached and counted like a good one, which is what stops it from being
    // tried and logged again. Once its count reaches 0 the next request tries anew and logs a
    // second time.
    EXPECT_EQ(GlobalReleaseCardTex(2000, 1, 0), 1);
    EXPECT_EQ(GlobalReleaseCardTex(2000, 1, 0), 0);
    EXPECT_EQ(GlobalGetCardTex(2000, 1, 0), nullptr);
    EXPECT_EQ(LoggedFailures(), 2);
    EXPECT_EQ(GlobalReleaseCardTex(2000, 1, 0), 0);
}

TEST_F(CardCacheTest, EmptiedSlotsAreReusedBeforeTheCacheGrows)
{
    for (uint16_t i = 1; i <= 3; i++) ASSERT_NE(GlobalGetCardTex(i, 1, 0), nullptr);
    EXPECT_EQ(GlobalCardCacheUsed(), 3);
    EXPECT_EQ(GlobalReleaseCardTex(2, 1, 0), 0);
    // The used count does not drop when a slot empties, so it measures how far the cache has
    // grown, not how many pictures are held. Card 4 then takes card 2's slot and the count stays
    // at 3.
    EXPECT_EQ(GlobalCardCacheUsed(), 3);
    ASSERT_NE(GlobalGetCardTex(4, 1, 0), nullptr);
    EXPECT_EQ(GlobalCardCacheUsed(), 3);
    GlobalCardCacheClear();
    EXPECT_EQ(GlobalCardCacheUsed(), 0);
    EXPECT_EQ(g_LiveTextures, 0);
}

TEST_F(CardCacheTest, The1025thPictureHeldAtOnceIsRefused)
{
    // The cards share one picture but still take a slot each, because entries belong to a card and
    // kind. That fills all 1024 slots.
    for (uint16_t i = 1; i <= CARD_CACHE_SLOT_NUM; i++) ASSERT_NE(GlobalGetCardTex(i, 1, 0), nullptr) << i;
    EXPECT_EQ(GlobalGetCardTex(1025, 1, 0), nullptr);
    EXPECT_EQ(GlobalCardCacheUsed(), CARD_CACHE_SLOT_NUM);
    EXPECT_EQ(LoggedFailures(), 0);
    // A hit still works when the cache is full, and a freed slot takes the next picture.
    EXPECT_NE(GlobalGetCardTex(1024, 1, 0), nullptr);
    EXPECT_EQ(GlobalReleaseCardTex(7, 1, 0), 0);
    EXPECT_NE(GlobalGetCardTex(1025, 1, 0), nullptr);
}
