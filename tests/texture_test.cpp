#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <thread>

#include "display.h"
#include "display_fixture.h"
#include "drawList.h"
#include "packImage.h"
#include "plat_display.h"
#include "texture.h"

namespace {

// A picture with explicit colour indices, for outlines whose index is the alpha.
std::vector<uint8_t> IndexPicture(int w, int h, const std::function<uint8_t(int, int)>& index)
{
    PackPicture picture;
    picture.width = uint32_t(w);
    picture.height = uint32_t(h);
    picture.index.resize(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) picture.index[size_t(y) * w + x] = index(x, y);
    std::vector<uint8_t> out;
    EXPECT_EQ(PackImageEncode(picture, 128, out), 1);
    return out;
}

// Blocks of four by four pixels in colours that no neighbour shares, for
// pictures drawn at a quarter or a half: a pixel off shows, a texel off
// inside a block does not. The corners are see-through and a band along the
// left edge half so.
std::vector<uint8_t> BlockPicture(int w, int h, int seed)
{
    return MakePicture(
        w, h, 128,
        [seed](int x, int y) { return uint32_t(((x / 4 * 7 + y / 4 * 13 + seed) % 31) * 0x080503 + 0x102030); },
        [w, h](int x, int y) {
            const bool corner = (x < 12 || x >= w - 12) && (y < 12 || y >= h - 12);
            return uint8_t(corner ? 0 : x < 24 ? 0x80 : 0xFF);
        });
}

// The frame's pixels in a rectangle.
std::vector<uint32_t> Frame(int x, int y, int w, int h)
{
    std::vector<uint32_t> px;
    EXPECT_TRUE(PlatDisplayReadPixels(x, y, w, h, px));
    return px;
}

// Pixels further apart than rounding in any channel.
int Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        for (int c = 0; c < 3; ++c) {
            if (std::abs(Channel(a[i], c) - Channel(b[i], c)) > 2) {
                ++n;
                break;
            }
        }
    }
    return n + int(std::max(a.size(), b.size()) - std::min(a.size(), b.size()));
}

}  // namespace

class TextureTest : public DisplayTest {};

TEST_F(TextureTest, PictureIsCutIntoTilesOfTheGrid)
{
    const std::vector<uint8_t> block = MakePicture(300, 200, 128, [](int x, int y) { return uint32_t(x / 50 + y / 50); });
    CPackTexture tex;
    ASSERT_EQ(tex.Create(block.data(), uint32_t(block.size())), 1);
    uint32_t w = 0, h = 0;
    tex.GetSize(&w, &h);
    EXPECT_EQ(w, 300u);
    EXPECT_EQ(h, 200u);
    ASSERT_EQ(tex.GetTileCount(), 6u);
    const TEXTILESIZE want[6] = {{128, 128}, {128, 128}, {44, 128}, {128, 72}, {128, 72}, {44, 72}};
    for (uint32_t i = 0; i < 6; ++i) {
        EXPECT_NE(tex.GetTile(i), nullptr);
        EXPECT_EQ(tex.GetTileSize(i).width, want[i].width) << i;
        EXPECT_EQ(tex.GetTileSize(i).height, want[i].height) << i;
    }
}

TEST_F(TextureTest, SurfaceSizesFollowTheDeviceCaps)
{
    DSPDEVICE& device = g_pDspDriver->device;
    const struct {
        uint32_t caps, maxW, maxH;
        int force;
        int w, h, wantW, wantH;
    } cases[] = {
        {0, 0, 0, 0, 44, 72, 44, 72},
        {DSP_TEXCAPS_POW2, 0, 0, 0, 44, 72, 64, 128},
        {DSP_TEXCAPS_POW2 | DSP_TEXCAPS_SQUAREONLY, 0, 0, 0, 44, 72, 128, 128},
        {0, 0, 0, 1, 44, 72, 72, 72},
        {DSP_TEXCAPS_POW2, 32, 0, 0, 44, 72, 32, 128},
        {0, 0, 0, 0, 300, 20, 256, 20},  // a maximum of 0 means 256
    };
    for (const auto& c : cases) {
        device.dwTextureCaps = c.caps;
        device.dwMaxTextureWidth = c.maxW;
        device.dwMaxTextureHeight = c.maxH;
        int w = 0, h = 0;
        TexCalcSize(c.w, c.h, c.force, &w, &h);
        EXPECT_EQ(w, c.wantW) << c.caps << " " << c.maxW;
        EXPECT_EQ(h, c.wantH) << c.caps << " " << c.maxW;
    }
}

TEST_F(TextureTest, DepthAndAlphaFollowTheRules)
{
    const auto colour = [](int, int) { return 0x123456u; };
    const std::vector<uint8_t> opaque = MakePicture(8, 8, 8, colour);
    const std::vector<uint8_t> halfAlpha = MakePicture(8, 8, 8, colour, [](int, int) { return uint8_t(0x80); });
    const std::vector<uint8_t> fullAlpha = MakePicture(8, 8, 8, colour, [](int, int) { return uint8_t(0xFF); });
    const struct {
        const std::vector<uint8_t>* block;
        uint32_t optFlags;
        uint32_t want;  // drawn over black
    } cases[] = {
        {&opaque, OPTFLAG_TEX32, 0x123456},
        {&fullAlpha, OPTFLAG_TEX32, 0x123456},
        {&halfAlpha, OPTFLAG_TEX32, 0x091A2B},
        {&opaque, 0, 0x103152},     // A1R5G5B5
        {&fullAlpha, 0, 0x113355},  // A4R4G4B4
        {&halfAlpha, 0, 0x091B2D},  // only the top four alpha bits survive: 0x88
    };
    for (const auto& c : cases) {
        g_dwOptFlags = c.optFlags;
        CPackTexture tex;
        ASSERT_EQ(tex.Create(c.block->data(), uint32_t(c.block->size())), 1);
        SPRITEDRAW s = Sprite(&tex, 0, 0);
        DrawFrame([&] { DrawListPushSprite(&s); });
        EXPECT_TRUE(RegionIs(0, 0, 8, 8, c.want, 1)) << std::hex << c.want << " got " << Pixel(0, 0);
    }
}

TEST_F(TextureTest, CardTakesItsAlphaFromTheOutline)
{
    const std::vector<uint8_t> card = MakePicture(200, 20, 128, [](int, int) { return 0xFF0000u; });
    // Index 0 outside, 255 inside; the second tile is half covered.
    const std::vector<uint8_t> outline = IndexPicture(200, 20, [](int x, int) { return uint8_t(x < 10 || x >= 150 ? 0 : 255); });
    CCardTexture tex;
    ASSERT_EQ(tex.Create(card.data(), uint32_t(card.size()), outline.data(), uint32_t(outline.size())), 1);
    SPRITEDRAW s = Sprite(&tex, 0, 0);
    DrawFrame([&] { DrawListPushSprite(&s); });
    EXPECT_TRUE(RegionIs(0, 0, 10, 20, 0, 0));
    EXPECT_TRUE(RegionIs(10, 0, 140, 20, 0xFF0000, 0));
    EXPECT_TRUE(RegionIs(150, 0, 50, 20, 0, 0));
}

TEST_F(TextureTest, MalformedPicturesMakeNoTiles)
{
    std::vector<uint8_t> block = MakePicture(64, 64, 64, [](int x, int) { return uint32_t(x); });
    std::vector<uint8_t> cut(block.begin(), block.begin() + std::ptrdiff_t(block.size() / 2));
    std::vector<uint8_t> bigTile = block;
    bigTile[10] = 0;  // tile size 256
    bigTile[11] = 1;
    // Two tiles across; the second one's data said to be one byte long.
    std::vector<uint8_t> shortTile = MakePicture(200, 20, 128, [](int x, int) { return uint32_t(x); });
    shortTile[16 + 8 + 4] = 1;
    shortTile[16 + 8 + 5] = shortTile[16 + 8 + 6] = shortTile[16 + 8 + 7] = 0;
    for (const std::vector<uint8_t>* bad : {&cut, &bigTile, &shortTile}) {
        CPackTexture tex;
        EXPECT_EQ(tex.Create(bad->data(), uint32_t(bad->size())), 0);
        EXPECT_EQ(tex.GetTileCount(), 0u);
        SPRITEDRAW s = Sprite(&tex, 0, 0);
        DrawFrame([&] { DrawListPushSprite(&s); });
        EXPECT_TRUE(RegionIs(0, 0, 64, 64, 0, 0));
    }
}

TEST_F(TextureTest, ReleaseDeletesEveryTextureAndVideoMemoryNeedsADisplay)
{
    uint64_t total = 0, free = 0;
    TexSetVidMemSetting(100);
    EXPECT_EQ(TexGetVidMem(&total, &free), TEX_S_OK);
    EXPECT_EQ(free, 100ull << 20);
    TexSetVidMemSetting(TEX_VRAM_DEFAULT_MIB);

    const std::vector<uint8_t> block = MakePicture(8, 8, 8, [](int, int) { return 1u; });
    (new CPackTexture)->Create(block.data(), uint32_t(block.size()));
    (new CPackTexture)->Create(block.data(), uint32_t(block.size()));
    EXPECT_GE(TexGetCount(), 2);
    DspRelease(hWnd);
    EXPECT_EQ(TexGetCount(), 0);
    EXPECT_EQ(TexGetVidMem(&total, &free), TEX_E_FAIL);
}

TEST_F(TextureTest, CardTexturesBuiltOnAnotherThreadDrawOnTheMainOne)
{
    const std::vector<uint8_t> card = MakePicture(60, 80, 128, [](int, int) { return 0x00FF00u; });
    const std::vector<uint8_t> outline = IndexPicture(60, 80, [](int, int) { return uint8_t(255); });
    std::vector<std::unique_ptr<CCardTexture>> textures(8);
    TexListLock();
    for (auto& t : textures) t = std::make_unique<CCardTexture>();
    TexListUnlock();
    // The loader's worker builds under the list lock while the main thread may rebuild everything.
    std::thread worker([&] {
        for (auto& t : textures) {
            TexListLock();
            t->Create(card.data(), uint32_t(card.size()), outline.data(), uint32_t(outline.size()));
            TexListUnlock();
        }
    });
    for (int i = 0; i < 4; ++i) TexRestoreAll();
    worker.join();
    for (size_t i = 0; i < textures.size(); ++i) {
        SPRITEDRAW s = Sprite(textures[i].get(), int(i) * 70, 0);
        DrawFrame([&] { DrawListPushSprite(&s); });
        EXPECT_TRUE(RegionIs(int(i) * 70, 0, 60, 80, 0x00FF00, 0)) << i;
    }
    // Destroyed off the main thread, a texture's renderer copy goes at the next frame.
    std::thread([&] { textures.clear(); }).join();
    DrawFrame([] {});
    EXPECT_TRUE(RegionIs(0, 0, 60, 80, 0, 0));
}

// The first draw of a way goes tile by tile; from the second on the picture
// is drawn from its copy, which must look the same over what lies beneath.
TEST_F(TextureTest, PicturesDrawnFromTheirCopiesLookAsDrawnTileByTile)
{
    const std::vector<uint8_t> block = BlockPicture(280, 400, 0);
    const std::vector<uint8_t> opaqueBlock = MakePicture(280, 400, 128, [](int x, int y) { return uint32_t(((x / 4 * 7 + y / 4 * 13) % 31) * 0x080503 + 0x102030); });
    const std::vector<uint8_t> under = MakePicture(300, 300, 128, [](int x, int y) { return (x / 3 + y / 5) % 2 ? 0xC0C0C0u : 0x204080u; });
    CPackTexture tex, opaque, floor;
    ASSERT_EQ(tex.Create(block.data(), uint32_t(block.size())), 1);
    ASSERT_EQ(opaque.Create(opaqueBlock.data(), uint32_t(opaqueBlock.size())), 1);
    ASSERT_EQ(floor.Create(under.data(), uint32_t(under.size())), 1);
    constexpr float kPi = std::numbers::pi_v<float>;
    constexpr uint32_t kTurned = SPRFLAG_TRANSFORM;
    // An opaque picture's copy at half alpha is blended at that alpha, not by its own.
    constexpr uint32_t kOpaque = 0x80000000;
    const struct {
        uint32_t flags;  // turned, flipped, at half alpha, of the opaque picture
        float scale, rotZ;
    } ways[] = {
        {kTurned, 0.25f, 0},          {kTurned, 0.25f, kPi / 2},      {kTurned, 0.25f, kPi},
        {kTurned, 0.25f, kPi * 1.5f}, {kTurned, 0.5f, 0},             {kTurned, 0.5f, kPi},
        {kTurned | SPRFLAG_FLIPX, 0.25f, 0}, {kTurned | SPRFLAG_FLIPY, 0.5f, kPi / 2}, {kTurned, 0.3f, 0.4f},
        {SPRFLAG_FLIPX, 1, 0},        {SPRFLAG_FLIPX | SPRFLAG_FLIPY, 1, 0}, {SPRFLAG_ALPHA, 1, 0},
        {SPRFLAG_FLIPY, 1, 0},        {SPRFLAG_ALPHA | SPRFLAG_FLIPY, 1, 0}, {kOpaque | SPRFLAG_FLIPX, 1, 0},
        {kOpaque | SPRFLAG_ALPHA, 1, 0}, {kOpaque | SPRFLAG_ALPHA | SPRFLAG_FLIPX | SPRFLAG_FLIPY, 1, 0},
    };
    for (const auto& w : ways) {
        SPRITEDRAW back = Sprite(&floor, 100, 100, 600);
        SPRITEDRAW s = Sprite(w.flags & kOpaque ? &opaque : &tex, 137, 151, 690, w.flags & ~kOpaque);
        s.scale = w.scale;
        s.rotZ = w.rotZ;
        s.alpha = 0.5f;
        const auto draw = [&] {
            DrawListPushSprite(&back);
            DrawListPushSprite(&s);
        };
        // A plain picture is copied texel for texel; a turned one may take
        // texels one apart at a tile's rounding, which stay inside their block.
        const bool turned = (w.flags & kTurned) != 0;
        const auto seen = [&] { return turned ? Frame(100, 100, 300, 300) : Frame(137, 151, 280, 400); };
        DrawFrame(draw);
        const std::vector<uint32_t> tiled = seen();
        const size_t before = TexGetCopyBytes();
        for (int frame = 2; frame <= 3; ++frame) {
            DrawFrame(draw);
            EXPECT_LE(Differing(seen(), tiled), turned ? 300 * 300 / 100 : 0)
                << std::hex << w.flags << std::dec << " " << w.scale << " " << w.rotZ << " frame " << frame;
        }
        EXPECT_GT(TexGetCopyBytes(), before) << std::hex << w.flags << std::dec << " " << w.scale << " " << w.rotZ << " drawn from a copy";
    }
}

// A copy shows what its picture holds now, once rebuilt from other pixels.
TEST_F(TextureTest, CopiesFollowTheirPictures)
{
    const std::vector<uint8_t> first = BlockPicture(280, 400, 0), second = BlockPicture(280, 400, 5);
    CPackTexture tex;
    ASSERT_EQ(tex.Create(first.data(), uint32_t(first.size())), 1);
    SPRITEDRAW s = Sprite(&tex, 300, 200, 690, SPRFLAG_TRANSFORM);
    s.scale = 0.25f;
    s.rotZ = std::numbers::pi_v<float>;
    const auto draw = [&] { DrawListPushSprite(&s); };
    const auto seen = [&] {
        DrawFrame(draw);
        return Frame(300, 200, 70, 100);
    };
    const std::vector<uint32_t> firstSeen = seen();
    seen();
    ASSERT_EQ(Differing(seen(), firstSeen), 0);

    ASSERT_EQ(tex.Create(second.data(), uint32_t(second.size())), 1);
    EXPECT_EQ(TexGetCopyBytes(), 0u) << "a rebuilt picture lets go of its copies";
    const std::vector<uint32_t> secondSeen = seen();
    EXPECT_GT(Differing(secondSeen, firstSeen), 70 * 100 / 2);
    seen();
    EXPECT_EQ(Differing(seen(), secondSeen), 0);
}

// The copies' memory is bounded: past the budget a picture is drawn tile
// by tile, and copies not drawn for two frames make room for new ones. A way
// that changes every frame, as in a turn, makes no copy at all.
TEST_F(TextureTest, CopiesStayWithinTheirBudget)
{
    const std::vector<uint8_t> block = BlockPicture(280, 400, 0);
    const int copyBytes = 281 * 401 * 4;
    const int fit = int(TEX_COPY_BUDGET / size_t(copyBytes));
    std::vector<std::unique_ptr<CPackTexture>> textures(size_t(fit + 10) * 2);
    std::vector<SPRITEDRAW> sprites;
    for (auto& t : textures) {
        t = std::make_unique<CPackTexture>();
        ASSERT_EQ(t->Create(block.data(), uint32_t(block.size())), 1);
        SPRITEDRAW s = Sprite(t.get(), 0, 0, 690, SPRFLAG_TRANSFORM);
        sprites.push_back(s);
    }
    const auto drawHalf = [&](size_t half) {
        DrawFrame([&] {
            for (size_t i = half * textures.size() / 2; i < (half + 1) * textures.size() / 2; ++i) DrawListPushSprite(&sprites[i]);
        });
    };
    for (int frame = 0; frame < 3; ++frame) drawHalf(0);
    EXPECT_LE(TexGetCopyBytes(), TEX_COPY_BUDGET);
    EXPECT_GE(TexGetCopyBytes(), size_t(fit) * size_t(copyBytes));
    const std::vector<uint32_t> shown = Frame(0, 0, 280, 400);

    // The first half goes out of sight; the second takes its room.
    for (int frame = 0; frame < 4; ++frame) drawHalf(1);
    EXPECT_LE(TexGetCopyBytes(), TEX_COPY_BUDGET);
    EXPECT_EQ(Differing(Frame(0, 0, 280, 400), shown), 0) << "the last ones drawn tile by tile";
    textures.erase(textures.begin(), textures.begin() + std::ptrdiff_t(textures.size() / 2));
    sprites.erase(sprites.begin(), sprites.begin() + std::ptrdiff_t(sprites.size() / 2));
    EXPECT_GE(TexGetCopyBytes(), size_t(fit) * size_t(copyBytes));

    textures.resize(1);
    SPRITEDRAW& s = sprites[0];
    for (int frame = 0; frame < 10; ++frame) {
        s.rotY = 0.1f * float(frame);
        DrawFrame([&] { DrawListPushSprite(&s); });
    }
    EXPECT_EQ(TexGetCopyBytes(), 0u);
}
