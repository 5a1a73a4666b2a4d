#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CMclAutoLock.h"
#include "Gloabel.h"
#include "cardAsyncLoad.h"
#include "card_fixture.h"
#include "display.h"
#include "display_fixture.h"
#include "memory.h"
#include "pack.h"
#include "packImage.h"
#include "pack_fixture.h"
#include "plat_clock.h"
#include "startup.h"
#include "texture.h"

namespace {

// Card indices of the fixture's table.
constexpr int32_t kRed = 0, kGreen = 1, kBlue = 2, kBroken = 3, kNoPicture = 4, kNoCard = 99;
constexpr int kCorner = 10;  // the outline leaves the top-left corner transparent

CARDDATA Card(uint16_t cardNo, uint16_t pictIx, const char* name)
{
    CARDDATA c;
    c.cardNo = cardNo;
    c.category = 1;
    c.pictIx = pictIx;
    c.name = name;
    return c;
}

std::vector<uint8_t> BigPicture(uint32_t rgb)
{
    return MakePicture(280, 400, 128, [rgb](int, int) { return rgb; });
}

// The outline's colour index is the card's alpha.
std::vector<uint8_t> Outline()
{
    PackPicture picture;
    picture.width = 280;
    picture.height = 400;
    picture.index.resize(280 * 400);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 280; ++x) picture.index[size_t(y) * 280 + x] = x < kCorner && y < kCorner ? 0 : 255;
    std::vector<uint8_t> out;
    EXPECT_EQ(PackImageEncode(picture, 128, out), 1);
    return out;
}

// The largest block the allocator can still give: a block left behind makes it smaller.
uint32_t LargestFreeBlock()
{
    uint32_t lo = 0, hi = 64u << 20;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo + 1) / 2;
        void* p = g_Memory.AllocBack(mid, "TEST");
        if (p) {
            g_Memory.Free(p, "TEST");
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    return lo;
}

}  // namespace

class CardAsyncLoadTest : public DisplayTest {
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        const std::vector<CARDDATA> cards = {Card(1, 1, "Red"), Card(2, 2, "Green"), Card(3, 3, "Blue"),
                                             Card(4, 4, "Broken"), Card(5, 40, "NoPicture")};
        std::vector<uint8_t> broken = BigPicture(0xFF00FF);
        broken.resize(broken.size() / 2);
        const std::vector<std::vector<uint8_t>> pictures = {BigPicture(0xFF0000), BigPicture(0x00FF00),
                                                            BigPicture(0x0000FF), broken};
        std::vector<uint8_t> hed, dat;
        CardMakeFiles(cards, pictures, hed, dat);
        std::filesystem::create_directories(folder.File("DAT"));
        WriteBytes(folder.File("DAT/card000.hed"), hed);
        WriteBytes(folder.File("DAT/card000.dat"), dat);
        outline = Outline();
        WriteFixturePack(folder.Path(), 0, {{"cardalpha0.bmp", outline}});
        ASSERT_EQ(PackSetup(), 1);
        ASSERT_EQ(CardTableSetup(), 1);
        ASSERT_EQ(GlobalGetCardNum(), 5);
        g_pCardAlphaImg0 = outline.data();
        ASSERT_EQ(StartupCardAlphaSize(0), outline.size());
        baseTextures = TexGetCount();
        baseFree = LargestFreeBlock();
    }
    void TearDown() override
    {
        g_pCardAlphaImg0 = nullptr;
        CardTableRelease();
        PackRelease();
        DisplayTest::TearDown();
    }
    // Waits until the worker has finished n requests that the screen has not taken.
    static void WaitFinished(CCardAsyncLoad& loader, size_t n)
    {
        for (int i = 0; i < 20000; ++i) {
            TexListLock();
            const size_t done = loader.m_Queue.size();
            TexListUnlock();
            if (done >= n) return;
            PlatSleep(1);
        }
        FAIL() << "the worker never finished " << n << " requests";
    }
    // The screen's frame: take the newest picture and draw it at the top-left.
    void DrawResult(CCardAsyncLoad& loader)
    {
        CCardTexture* tex = loader.GetResult();
        SPRITEDRAW s = Sprite(tex, 0, 0);
        DrawFrame([&] {
            if (tex) DrawListPushSprite(&s);
        });
    }

    TempProgramFolder folder{"cardasync"};
    std::vector<uint8_t> outline;
    int baseTextures = 0;
    uint32_t baseFree = 0;
};

TEST_F(CardAsyncLoadTest, TwoFinishedRequestsShowTheNewerWithItsOutlineAndFreeTheOlder)
{
    CCardAsyncLoad loader;
    EXPECT_EQ(loader.m_iCurIx, -1);
    EXPECT_EQ(loader.GetResult(), nullptr);
    ASSERT_EQ(loader.LoadRequest(kRed), 1);
    ASSERT_EQ(loader.LoadRequest(kGreen), 1);
    WaitFinished(loader, 2);
    DrawResult(loader);
    EXPECT_EQ(loader.m_iCurIx, kGreen);
    EXPECT_TRUE(RegionIs(kCorner, kCorner, 280 - kCorner, 400 - kCorner, 0x00FF00, 0));
    EXPECT_TRUE(RegionIs(0, 0, kCorner, kCorner, 0x000000, 0));
    EXPECT_EQ(TexGetCount(), baseTextures + 1);
}

TEST_F(CardAsyncLoadTest, ThirdRequestBeforeATakeIsDroppedUntilTheNewestIsTaken)
{
    CCardAsyncLoad loader;
    ASSERT_EQ(loader.LoadRequest(kRed), 1);
    ASSERT_EQ(loader.LoadRequest(kGreen), 1);
    ASSERT_EQ(loader.LoadRequest(kBlue), 1);
    WaitFinished(loader, 2);
    DrawResult(loader);
    EXPECT_EQ(loader.m_iCurIx, kGreen);
    ASSERT_EQ(loader.LoadRequest(kBlue), 1);
    WaitFinished(loader, 1);
    DrawResult(loader);
    EXPECT_EQ(loader.m_iCurIx, kBlue);
    EXPECT_TRUE(RegionIs(kCorner, kCorner, 100, 100, 0x0000FF, 0));
}

TEST_F(CardAsyncLoadTest, ClearRequestRemovesThePictureOnceTaken)
{
    CCardAsyncLoad loader;
    ASSERT_EQ(loader.LoadRequest(kRed), 1);
    WaitFinished(loader, 1);
    ASSERT_NE(loader.GetResult(), nullptr);
    {
        // The worker hands results over under the texture-list lock: holding
        // it keeps the clear from coming back before the screen's next look.
        CMclAutoLock lock(TexListSection());
        ASSERT_EQ(loader.LoadRequest(-1), 1);
        EXPECT_NE(loader.GetResult(), nullptr);  // still the red card until the clear comes back
    }
    WaitFinished(loader, 1);
    EXPECT_EQ(loader.GetResult(), nullptr);
    EXPECT_EQ(loader.m_iCurIx, -1);
    EXPECT_EQ(TexGetCount(), baseTextures);
}

// A card that fails becomes the current card without a picture, so the screen
// stops asking; the worker keeps serving the next cards.
TEST_F(CardAsyncLoadTest, FailedCardsComeBackEmptyAndTheWorkerGoesOn)
{
    CCardAsyncLoad loader;
    for (const int32_t ix : {kBroken, kNoPicture, kNoCard}) {
        SCOPED_TRACE(ix);
        ASSERT_EQ(loader.LoadRequest(kRed), 1);
        WaitFinished(loader, 1);
        ASSERT_NE(loader.GetResult(), nullptr);
        ASSERT_EQ(loader.LoadRequest(ix), 1);
        WaitFinished(loader, 1);
        EXPECT_EQ(loader.GetResult(), nullptr);
        EXPECT_EQ(loader.m_iCurIx, ix);
        EXPECT_EQ(TexGetCount(), baseTextures);
    }
    ASSERT_EQ(loader.LoadRequest(kGreen), 1);
    WaitFinished(loader, 1);
    DrawResult(loader);
    EXPECT_TRUE(RegionIs(kCorner, kCorner, 100, 100, 0x00FF00, 0));
}

// Requests waiting for the worker, one being built, one finished and the
// current picture: deleting the loader frees them all.
TEST_F(CardAsyncLoadTest, DeletingTheLoaderLeavesNoTextureNorBlock)
{
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        auto loader = std::make_unique<CCardAsyncLoad>();
        if (round % 2) {
            ASSERT_EQ(loader->LoadRequest(kRed), 1);
            WaitFinished(*loader, 1);
            ASSERT_NE(loader->GetResult(), nullptr);
        }
        ASSERT_EQ(loader->LoadRequest(kGreen), 1);
        ASSERT_EQ(loader->LoadRequest(round < 2 ? kBlue : -1), 1);
        if (round >= 4) WaitFinished(*loader, 1);
        loader.reset();
        EXPECT_EQ(TexGetCount(), baseTextures);
        EXPECT_EQ(LargestFreeBlock(), baseFree);
    }
}

// The main thread re-creates the display, switches the texture depth and
// draws every frame while the worker builds; the picture that ends up
// current is whole, and is rebuilt by the next re-creation.
TEST_F(CardAsyncLoadTest, BuildsWhileTheDisplayIsRecreatedAndDrawn)
{
    CCardAsyncLoad loader;
    const int32_t cards[] = {kRed, kGreen, kBlue, kBroken};
    for (int frame = 0; frame < 60; ++frame) {
        ASSERT_EQ(loader.LoadRequest(cards[frame % 4]), 1);
        if (frame % 5 == 0) {
            ASSERT_EQ(DspCreate(nullptr, nullptr), 1);
        }
        if (frame % 7 == 0) TexSetDepth32(frame % 2);
        DrawResult(loader);
    }
    TexSetDepth32(1);
    // As a screen does: ask until the green card is current and nothing asked before is outstanding.
    for (int frame = 0; loader.m_iCurIx != kGreen || loader.m_iTakenId != loader.m_iNextId - 1; ++frame) {
        ASSERT_LT(frame, 20000);
        if (loader.m_iCurIx != kGreen) {
            ASSERT_EQ(loader.LoadRequest(kGreen), 1);
        }
        PlatSleep(1);
        DrawResult(loader);
    }
    ASSERT_EQ(DspCreate(nullptr, nullptr), 1);
    DrawResult(loader);
    EXPECT_TRUE(RegionIs(kCorner, kCorner, 280 - kCorner, 400 - kCorner, 0x00FF00, 0));
    EXPECT_TRUE(RegionIs(0, 0, kCorner, kCorner, 0x000000, 0));
}
