/*
 * Checks that the texture manager shares, counts and frees textures, and that a texture table
 * loads from the same pack and fills sprites. The fixture writes pack 0 to a temporary folder with
 * a 40 by 30 picture, an entry that is no picture, and an 8 by 8 one. Creation and release are
 * judged by how far the global texture count has moved from the count taken at set-up.
 */
#include <gtest/gtest.h>

#include "card_fixture.h"
#include "dataKey.h"
#include "display_fixture.h"
#include "drawList.h"
#include "memory.h"
#include "pack.h"
#include "pack_fixture.h"
#include "plat_file.h"
#include "texMng.h"
#include "texture.h"

class TexMngTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The program folder is set first because the pack is written there and its headers are
        // then loaded from it.
        PlatSetProgramFolder(folder.Path().c_str());
        DataKeyReset();
        ASSERT_NE(g_Memory.Create(8 * 1024 * 1024), 0u);
        WriteFixturePack(folder.Path(), 0,
                         {{"red.bmp", MakePicture(40, 30, 16, [](int, int) { return 0xFF0000u; })},
                          {"broken.bmp", std::vector<uint8_t>(40, 7)},
                          {"blue.bmp", MakePicture(8, 8, 8, [](int, int) { return 0x0000FFu; })}});
        ASSERT_EQ(PackLoadHeaders(), 1);
        mng = std::make_unique<CTexMng>();
        // Counted after the manager exists, so the tests measure only what they load themselves.
        baseTextures = TexGetCount();
    }
    void TearDown() override
    {
        // The manager and the packs let go before the memory pool is checked, and the pool is
        // released last.
        mng.reset();
        PackRelease();
        EXPECT_EQ(g_Memory.Check(), 1);
        g_Memory.Release();
    }
    TempProgramFolder folder{"texmng"};
    std::unique_ptr<CTexMng> mng;
    int baseTextures = 0;
};

TEST_F(TexMngTest, SharesOneTextureUntilTheLastRelease)
{
    CPackTexture* a = mng->GetTexture(0, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(mng->GetTexture(0, 0), a);
    EXPECT_EQ(mng->GetRefs(0, 0), 2);
    EXPECT_EQ(TexGetCount(), baseTextures + 1);
    uint32_t w = 0, h = 0;
    a->GetSize(&w, &h);
    EXPECT_EQ(w, 40u);

    // Release by number and by pointer draw on one count: 2 falls to 1 and the texture stays, then
    // 1 falls to 0 and it goes. Both return 1; only a release with nothing held returns 0.
    EXPECT_EQ(mng->ReleaseTexture(0, 0), 1);
    EXPECT_EQ(TexGetCount(), baseTextures + 1);
    EXPECT_EQ(mng->ReleaseTexture(a), 1);
    EXPECT_EQ(TexGetCount(), baseTextures);
    EXPECT_EQ(mng->GetRefs(0, 0), 0);
    EXPECT_EQ(mng->ReleaseTexture(0, 0), 0) << "not created";
}

TEST_F(TexMngTest, RefusesWhatItCannotHold)
{
    for (auto [image, pack] : {std::pair{999, 0}, {-1, 0}, {0, 99}, {0, -1}}) {
        EXPECT_EQ(mng->GetTexture(image, pack), nullptr) << image << "," << pack;
        EXPECT_EQ(mng->ReleaseTexture(image, pack), 0);
    }
    EXPECT_EQ(mng->GetTexture(1, 0), nullptr) << "a broken picture";
    EXPECT_EQ(mng->GetTexture(7, 0), nullptr) << "no such entry";
    EXPECT_EQ(mng->GetTexture(0, 3), nullptr) << "no such pack";
    EXPECT_EQ(TexGetCount(), baseTextures);

    CPackTexture stranger;
    EXPECT_EQ(mng->ReleaseTexture(&stranger), 0);
}

TEST_F(TexMngTest, ClearFreesEverythingWhateverItsCount)
{
    // Image 0 is held twice and image 2 once, so a Clear that merely took one from each count
    // would leave a texture behind.
    ASSERT_NE(mng->GetTexture(0, 0), nullptr);
    ASSERT_NE(mng->GetTexture(0, 0), nullptr);
    ASSERT_NE(mng->GetTexture(2, 0), nullptr);
    mng->Clear();
    EXPECT_EQ(TexGetCount(), baseTextures);
    EXPECT_EQ(mng->GetRefs(0, 0), 0);
    EXPECT_EQ(mng->GetRefs(2, 0), 0);
}

TEST_F(TexMngTest, TextureTableLoadsFromPackZeroAndFillsSprites)
{
    // The row with -1 ends the table. The result counts rows, not successes: entries 2, 5 and 0
    // give 3 although entry 5 does not exist.
    TEXTBL table[] = {{2, nullptr, nullptr, 0}, {5, nullptr, nullptr, 0}, {0, nullptr, nullptr, 0}, {-1, nullptr, nullptr, 0}};
    EXPECT_EQ(TexTblLoad(table), 3);
    EXPECT_NE(TexTblGetTex(table, 0), nullptr);
    EXPECT_EQ(TexTblGetTex(table, 1), nullptr) << "missing entry";
    EXPECT_NE(TexTblGetTex(table, 2), nullptr);

    // The fourth value picks a table row. Row 2 holds image 0, hence the 40 by 30 rectangle; row 1
    // failed to load, so the second sprite gets no texture.
    const SPRLAYOUT layout[2] = {{10, 20, 700, 2, SPRFLAG_ALPHA, 1.5f}, {0, 0, 690, 1, 0, 1.0f}};
    SPRITEDRAW sprites[2] = {};
    // Preset to show what the set-up overwrites: alpha survives, while the rotation goes back to
    // 0.
    sprites[0].alpha = 0.25f;
    sprites[0].rotZ = 3.0f;
    TexTblSetupSpr(table, layout, sprites, 2);
    EXPECT_EQ(sprites[0].x, 10);
    EXPECT_EQ(sprites[0].priority, 700);
    EXPECT_EQ(sprites[0].rcSize.right, 40);
    EXPECT_EQ(sprites[0].rcSize.bottom, 30);
    EXPECT_EQ(sprites[0].pTexture, TexTblGetTex(table, 2));
    EXPECT_EQ(sprites[0].flags, SPRFLAG_ALPHA);
    EXPECT_FLOAT_EQ(sprites[0].scale, 1.5f);
    EXPECT_FLOAT_EQ(sprites[0].alpha, 0.25f);
    EXPECT_FLOAT_EQ(sprites[0].rotZ, 0.0f);
    EXPECT_EQ(sprites[1].pTexture, nullptr);

    TexTblRelease(table);
    EXPECT_EQ(table[0].pTexture, nullptr);
    EXPECT_EQ(table[2].pImage, nullptr);
    EXPECT_EQ(TexGetCount(), baseTextures);
}
