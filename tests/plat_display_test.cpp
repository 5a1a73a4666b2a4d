#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>

#include "display.h"
#include "display_fixture.h"
#include "drawList.h"
#include "texture.h"

namespace {

SPRITEDRAW Sprite(CTexture* tex, int x, int y)
{
    SPRITEDRAW s = {};
    s.x = x;
    s.y = y;
    s.priority = DRAWLIST_DEFAULT_PRIORITY;
    s.pTexture = tex;
    s.alpha = 1.0f;
    s.scale = 1.0f;
    return s;
}

// Notes the order in which textures are rebuilt.
std::vector<const CTexture*> g_Rebuilt;
class WatchedTexture : public CPackTexture {
public:
    int CreateSurface() override
    {
        g_Rebuilt.push_back(this);
        return CPackTexture::CreateSurface();
    }
};

}  // namespace

class DisplayDeviceTest : public DisplayTest {};

TEST_F(DisplayDeviceTest, LostDeviceRebuildsEveryTexture)
{
    const std::vector<uint8_t> red = MakePicture(16, 16, 16, [](int, int) { return 0xFF0000u; });
    const std::vector<uint8_t> blue = MakePicture(16, 16, 16, [](int, int) { return 0x0000FFu; });
    auto a = std::make_unique<WatchedTexture>();
    auto b = std::make_unique<WatchedTexture>();
    ASSERT_EQ(a->Create(red.data(), uint32_t(red.size())), 1);
    ASSERT_EQ(b->Create(blue.data(), uint32_t(blue.size())), 1);
    SPRITEDRAW sa = Sprite(a.get(), 0, 0), sb = Sprite(b.get(), 20, 0);
    DrawFrame([&] {
        DrawListPushSprite(&sa);
        DrawListPushSprite(&sb);
    });
    const int count = TexGetCount();
    g_Rebuilt.clear();

    SDL_Event reset = {};
    reset.type = SDL_RENDER_DEVICE_RESET;
    ASSERT_EQ(SDL_PushEvent(&reset), 1);
    EXPECT_EQ(DspTestDevice(), 1);
    EXPECT_EQ(DspIsCreated(), 1);
    EXPECT_EQ(TexGetCount(), count);
    const std::vector<const CTexture*> newestFirst = {b.get(), a.get()};
    EXPECT_EQ(g_Rebuilt, newestFirst);
    DrawFrame([&] {
        DrawListPushSprite(&sa);
        DrawListPushSprite(&sb);
    });
    EXPECT_TRUE(RegionIs(0, 0, 16, 16, 0xFF0000, 0));
    EXPECT_TRUE(RegionIs(20, 0, 16, 16, 0x0000FF, 0));
    EXPECT_EQ(DspTestDevice(), 1) << "one reset, one re-creation";
}

