#include <gtest/gtest.h>

#include <memory>

#include "card_fixture.h"
#include "dataKey.h"
#include "display_fixture.h"
#include "input.h"
#include "pack.h"
#include "pack_fixture.h"
#include "plat_file.h"
#include "plat_input.h"
#include "texMng.h"

namespace {

void PointerAt100x50(PlatInputSnapshot& out)
{
    out = PlatInputSnapshot{};
    out.x = 100;
    out.y = 50;
}

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;

class CursorTest : public DisplayTest {
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        PlatSetProgramFolder(folder.Path().c_str());
        DataKeyReset();
        // Pictures 0 and 1 exist; 2 and 3 are not in the data.
        WriteFixturePack(folder.Path(), 0,
                         {{"Mu_cursor01.bmp", MakePicture(8, 8, 8, [](int, int) { return 0xFF0000u; })},
                          {"Mu_cursor02.bmp", MakePicture(12, 6, 16, [](int, int) { return 0x0000FFu; })}});
        ASSERT_EQ(PackLoadHeaders(), 1);
        PlatSetInputHook(PointerAt100x50);
        InputDevInit(nullptr);
    }
    void TearDown() override
    {
        InputDevRelease(nullptr);
        PlatSetInputHook(nullptr);
        delete g_pTexMng;
        g_pTexMng = nullptr;
        PackRelease();
        DisplayTest::TearDown();
    }
    void Frame()
    {
        InputDevExec(nullptr);
        DrawFrame([] { InputDevDraw(nullptr); });
    }
    TempProgramFolder folder{"cursor"};
};

}  // namespace

TEST_F(CursorTest, DrawnFromTheFrameAfterTheTextureManagerExists)
{
    Frame();
    EXPECT_FALSE(RegionIs(100, 50, 8, 8, kRed));
    g_pTexMng = new CTexMng;
    Frame();  // finds the pictures; nothing drawn yet
    EXPECT_FALSE(RegionIs(100, 50, 8, 8, kRed));
    Frame();
    EXPECT_TRUE(RegionIs(100, 50, 8, 8, kRed));
    EXPECT_FALSE(RegionIs(108, 50, 1, 8, kRed));
}

TEST_F(CursorTest, PictureOneIsCentredAcrossAndMissingPicturesHideIt)
{
    g_pTexMng = new CTexMng;
    Frame();
    InputDevSetCursor(1);
    Frame();
    EXPECT_TRUE(RegionIs(94, 50, 12, 6, kBlue));
    InputDevSetCursor(3);
    Frame();
    EXPECT_FALSE(RegionIs(94, 50, 12, 6, kBlue));
    EXPECT_FALSE(RegionIs(100, 50, 8, 8, kRed));
}

TEST_F(CursorTest, ReleaseGivesTheTexturesBack)
{
    g_pTexMng = new CTexMng;
    Frame();
    int pack = 0;
    const int image = ResIxFind("Mu_cursor01.bmp", &pack);
    EXPECT_EQ(g_pTexMng->GetRefs(image, pack), 1);
    InputDevRelease(nullptr);
    EXPECT_EQ(g_pTexMng->GetRefs(image, pack), 0);
}
