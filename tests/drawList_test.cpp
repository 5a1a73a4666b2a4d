/*
 * Draws small pictures, text and primitives through the draw list and reads the pixels back, to
 * fix the rules for order, blending, flipping, transforming, fading and memory. A typical test
 * makes a texture, fills a record that points to it, queues the record inside the DrawFrame
 * callback and then checks pixels. Records and textures are locals that stay alive until the frame
 * is drawn. Tests that need control over flushing call clear, push and flush themselves, in that
 * order. The fade and the allocator are global objects, so the checks on them cover the drawing as
 * well as the list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "display_fixture.h"
#include "drawList.h"
#include "memory.h"
#include "texture.h"

namespace {

// Picture colours carry no alpha, while a pixel read back has 0xFF in its top byte: kGreen is read
// as 0xFF00FF00.
constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00, kWhite = 0xFFFFFF;

// Keeps a texture together with the data it was created from. Members are destroyed in reverse
// order, so the texture goes before its block.
struct Picture {
    std::vector<uint8_t> block;
    std::unique_ptr<CPackTexture> tex;
};

Picture MakeTexture(int w, int h, int tile, const std::function<uint32_t(int, int)>& colour)
{
    Picture p;
    p.block = MakePicture(w, h, tile, colour);
    p.tex = std::make_unique<CPackTexture>();
    // Create gets the address of the vector's buffer. Moving a vector keeps that buffer, so the
    // address still holds after p is returned. A stopping assertion cannot be used here because
    // the function returns a value.
    EXPECT_EQ(p.tex->Create(p.block.data(), uint32_t(p.block.size())), 1);
    return p;
}

}  // namespace

class DrawListTest : public DisplayTest {};

TEST_F(DrawListTest, BucketsDrawInOrderAndFirstQueuedFirstInsideOne)
{
    Picture red = MakeTexture(16, 16, 16, [](int, int) { return kRed; });
    Picture blue = MakeTexture(16, 16, 16, [](int, int) { return kBlue; });
    SPRITEDRAW a = Sprite(red.tex.get(), 10, 10), b = Sprite(blue.tex.get(), 10, 10);
    DrawFrame([&] {
        DrawListPushSprite(&a);
        DrawListPushSprite(&b);
    });
    EXPECT_TRUE(RegionIs(10, 10, 16, 16, kBlue));

    // Queued first, but one bucket higher: still on top.
    SPRITEDRAW c = Sprite(blue.tex.get(), 10, 10, 691), d = Sprite(red.tex.get(), 10, 10, 690);
    DrawFrame([&] {
        DrawListPushSprite(&c);
        DrawListPushSprite(&d);
    });
    EXPECT_TRUE(RegionIs(10, 10, 16, 16, kBlue));

    // Priorities out of range land in the first and last bucket.
    SPRITEDRAW low = Sprite(blue.tex.get(), 10, 10, -5), high = Sprite(red.tex.get(), 10, 10, 99999);
    // The high one is queued first, so red on top can only come from its bucket; by queue order
    // alone blue would cover it.
    DrawFrame([&] {
        DrawListPushSprite(&high);
        DrawListPushSprite(&low);
    });
    EXPECT_TRUE(RegionIs(10, 10, 16, 16, kRed));
}

TEST_F(DrawListTest, SpriteCoversExactlyItsPixels)
{
    // The picture is smaller than its tile, so this also shows that the unused part of the tile is
    // not drawn.
    Picture p = MakeTexture(3, 2, 16, [](int x, int y) { return x == 0 && y == 0 ? kGreen : kRed; });
    SPRITEDRAW s = Sprite(p.tex.get(), 40, 30);
    DrawFrame([&] { DrawListPushSprite(&s); });
    EXPECT_EQ(Pixel(40, 30), 0xFF00FF00u);
    EXPECT_EQ(Pixel(41, 30), 0xFFFF0000u);
    EXPECT_EQ(Pixel(42, 31), 0xFFFF0000u);
    // The sprite covers x 40 to 42 and y 30 to 31. These four points are its direct neighbours on
    // each side and must stay background.
    for (auto [x, y] : {std::pair{39, 30}, {43, 30}, {40, 29}, {40, 32}}) EXPECT_EQ(Pixel(x, y), 0xFF000000u) << x << "," << y;
}

TEST_F(DrawListTest, HiddenRecordsAndSpritesWithoutTextureAreNotQueued)
{
    Picture p = MakeTexture(4, 4, 4, [](int, int) { return kWhite; });
    SPRITEDRAW hidden = Sprite(p.tex.get(), 0, 0, 690, DRAWFLAG_HIDE), none = Sprite(nullptr, 0, 0);
    TEXTDRAW text = {};
    text.flags = DRAWFLAG_HIDE;
    PRIMVERTEX v[4] = {};
    PRIMDRAW prim = {PRIM_QUADS, v, 690, 4, DRAWFLAG_HIDE};
    const RECT rect = {0, 0, 10, 10};
    DrawListClear();
    DrawListPushSprite(&hidden);
    DrawListPushSprite(&none);
    DrawListPushText(&text);
    DrawListPushPrim(&prim);
    DrawListPushRect(&rect, 690, 0xFFFFFFFF, DRAWFLAG_HIDE);
    // Five pushes, one of each kind plus a sprite without a texture, must leave the list empty. A
    // hidden record therefore takes no command slot.
    EXPECT_EQ(DrawListGetCount(), 0);
    DrawListFlush(0);
    EXPECT_EQ(g_Memory.Check(), 1);
}

TEST_F(DrawListTest, TheListHolds1024CommandsAndTheFadeStillDraws)
{
    Picture p = MakeTexture(8, 8, 8, [](int, int) { return kWhite; });
    // One sprite more than the list can hold: the last one is for the push that must be refused.
    std::vector<SPRITEDRAW> sprites(DRAWLIST_CMD_NUM + 1, Sprite(p.tex.get(), 0, 0));
    g_Fade.m_fValue = 1.0f;  // a finished fade-out
    DrawFrame([&] {
        // A push returns 0 only when it is refused. Spreading the commands over seven buckets
        // shows that the limit is for the whole list and not for one bucket.
        for (int i = 0; i < DRAWLIST_CMD_NUM; ++i) EXPECT_NE(DrawListPush(DRAWCMD_SPRITE, i % 7, &sprites[size_t(i)]), 0);
        EXPECT_EQ(DrawListPush(DRAWCMD_SPRITE, 0, &sprites.back()), 0);
        const RECT rect = {0, 0, 8, 8};
        // A rectangle takes a command slot as well, so the full list turns it down and the count
        // stays the same.
        DrawListPushRect(&rect, 690, 0xFFFFFFFF, 0);
        EXPECT_EQ(DrawListGetCount(), DRAWLIST_CMD_NUM);
    });
    // The sprites are white, so black here means that the fade was drawn although no slot was left
    // for it.
    EXPECT_TRUE(RegionIs(0, 0, 8, 8, 0));
    // The refused rectangle's memory went back at once.
    EXPECT_EQ(g_Memory.Check(), 1);
}

TEST_F(DrawListTest, PrimitiveColourAndAlphaAreSquared)
{
    // A channel or alpha v acts as v * v / 255: 0x80 gives 64 and 0x40 gives 16. With
    // PRIMFLAG_NOALPHA the alpha is ignored and white stays at 255.
    const struct {
        uint32_t argb;
        uint32_t flags;
        int red, green;  // the drawn channels over black
    } cases[] = {
        {0xFFFF8000, 0, 255, 64},          // colour squared, opaque
        {0x80FFFFFF, 0, 64, 64},           // alpha 0x80 covers about a quarter
        {0x80FFFFFF, PRIMFLAG_NOALPHA, 255, 255},
        {0x40FF0000, 0, 16, 0},
    };
    for (const auto& c : cases) {
        const RECT rect = {100, 100, 120, 120};
        DrawFrame([&] { DrawListPushRect(&rect, 690, c.argb, c.flags); });
        const uint32_t px = Pixel(110, 110);
        EXPECT_NEAR(Channel(px, 2), c.red, 2) << std::hex << c.argb;
        EXPECT_NEAR(Channel(px, 1), c.green, 2) << std::hex << c.argb;
        // The left edge is exact: column 100 belongs to the rectangle and column 99 does not.
        EXPECT_EQ(Pixel(99, 110), 0xFF000000u);
        EXPECT_NE(Pixel(100, 110), 0xFF000000u);
    }
    EXPECT_EQ(g_Memory.Check(), 1);
}

TEST_F(DrawListTest, TranslucentSpriteIsHalfAlphaAndHalfBrightness)
{
    Picture p = MakeTexture(16, 16, 16, [](int, int) { return kWhite; });
    SPRITEDRAW s = Sprite(p.tex.get(), 0, 0, 690, SPRFLAG_ALPHA);
    s.alpha = 0.5f;
    DrawFrame([&] { DrawListPushSprite(&s); });
    // Alpha 0.5 acts twice, once on the brightness and once on the coverage: 255 * 0.5 * 0.5 is
    // 63.75, read back as 0x3F.
    EXPECT_TRUE(RegionIs(0, 0, 16, 16, 0x3F3F3F));
}

TEST_F(DrawListTest, FlipsSwapTilesAndMirrorEachTile)
{
    // Two tiles across: red with a green first column, then blue.
    Picture p = MakeTexture(256, 4, 128, [](int x, int) { return x == 0 ? kGreen : x < 128 ? kRed : kBlue; });
    SPRITEDRAW plain = Sprite(p.tex.get(), 0, 0), flipped = Sprite(p.tex.get(), 0, 10, 690, SPRFLAG_FLIPX);
    DrawFrame([&] {
        DrawListPushSprite(&plain);
        DrawListPushSprite(&flipped);
    });
    EXPECT_EQ(Pixel(0, 0), 0xFF00FF00u);
    EXPECT_EQ(Pixel(200, 0), 0xFF0000FFu);
    // Output column x shows source column 255 - x: 0 shows 255, 200 shows 55 and 255 shows 0.
    // Swapping the tiles without mirroring them would put source column 127, which is red, at the
    // right edge.
    EXPECT_EQ(Pixel(0, 10), 0xFF0000FFu);
    EXPECT_EQ(Pixel(200, 10), 0xFFFF0000u);
    EXPECT_EQ(Pixel(255, 10), 0xFF00FF00u);

    // Here the second tile has only 72 rows in use. Flipped, output row y shows source row 199 -
    // y, so blue fills rows 0 to 71 and the shorter tile must not leave a gap.
    Picture q = MakeTexture(4, 200, 128, [](int, int y) { return y == 0 ? kGreen : y < 128 ? kRed : kBlue; });
    SPRITEDRAW down = Sprite(q.tex.get(), 50, 0, 690, SPRFLAG_FLIPY);
    DrawFrame([&] { DrawListPushSprite(&down); });
    EXPECT_EQ(Pixel(51, 199), 0xFF00FF00u);
    EXPECT_EQ(Pixel(51, 10), 0xFF0000FFu);
    EXPECT_EQ(Pixel(51, 100), 0xFFFF0000u);
}

TEST_F(DrawListTest, TransformScalesAndRotatesAboutTheScaledCentre)
{
    // The green corner of 4 by 4 pixels shows which way the picture is turned. Unscaled at (100,
    // 100), the centre is (116, 108).
    Picture p = MakeTexture(32, 16, 128, [](int x, int y) { return x < 4 && y < 4 ? kGreen : kRed; });
    SPRITEDRAW s = Sprite(p.tex.get(), 100, 100, 690, SPRFLAG_TRANSFORM);

    // Scale 1 without rotation: at the record position.
    DrawFrame([&] { DrawListPushSprite(&s); });
    EXPECT_EQ(Pixel(101, 101), 0xFF00FF00u);
    EXPECT_EQ(Pixel(130, 114), 0xFFFF0000u);
    EXPECT_EQ(Pixel(98, 98), 0xFF000000u);

    // Scale 2: the top-left corner stays, the picture doubles.
    s.scale = 2.0f;
    DrawFrame([&] { DrawListPushSprite(&s); });
    // At scale 2, (106, 106) shows source pixel (3, 3), the last one of the green corner. The
    // picture is 64 wide and ends before 164, so 166 is background.
    EXPECT_EQ(Pixel(106, 106), 0xFF00FF00u);
    EXPECT_EQ(Pixel(162, 130), 0xFFFF0000u);
    EXPECT_EQ(Pixel(166, 100), 0xFF000000u);

    // Half a turn about Z: the marked corner goes to the bottom right.
    s.scale = 1.0f;
    s.rotZ = std::numbers::pi_v<float>;
    DrawFrame([&] { DrawListPushSprite(&s); });
    // Half a turn about (116, 108) exchanges (130, 114) and (101, 101), so the two colours swap
    // places.
    EXPECT_EQ(Pixel(130, 114), 0xFF00FF00u);
    EXPECT_EQ(Pixel(101, 101), 0xFFFF0000u);

    // A turn of 60 degrees about Y halves the width about the centre (116).
    s.rotZ = 0.0f;
    s.rotY = std::numbers::pi_v<float> / 3;
    DrawFrame([&] { DrawListPushSprite(&s); });
    // The cosine of 60 degrees is 0.5, so the half width shrinks from 16 to 8 and the sprite spans
    // about 108 to 124. The probes keep a few pixels away from those edges.
    EXPECT_EQ(Pixel(110, 108), 0xFFFF0000u);
    EXPECT_EQ(Pixel(121, 108), 0xFFFF0000u);
    EXPECT_EQ(Pixel(105, 108), 0xFF000000u);
    EXPECT_EQ(Pixel(127, 108), 0xFF000000u);
}

TEST_F(DrawListTest, FadeOutCoversOnItsThirtiethFrameAndFadeInClearsWhite)
{
    Picture p = MakeTexture(16, 16, 16, [](int, int) { return kRed; });
    SPRITEDRAW s = Sprite(p.tex.get(), 0, 0);
    g_Fade.Start(FADE_OUT, FADE_STEP_SCREEN);
    for (int frame = 1; frame <= 30; ++frame) {
        DrawFrame([&] { DrawListPushSprite(&s); });
        // The state turns idle in the thirtieth frame itself, the same frame that covers the
        // screen completely.
        EXPECT_EQ(g_Fade.GetState(), frame < 30 ? FADE_OUT : FADE_IDLE) << frame;
        // Half way, the squared alpha covers only about a quarter, so red is still near 190. The
        // wide limits only tell a partial fade from none or a finished one.
        if (frame == 15) {
            EXPECT_GT(Channel(Pixel(5, 5), 2), 100);
            EXPECT_LT(Channel(Pixel(5, 5), 2), 250);
        }
    }
    EXPECT_TRUE(RegionIs(0, 0, 16, 16, 0, 0));
    // An idle fade keeps its value, so the screen remains covered until a fade-in is started.
    DrawFrame([&] { DrawListPushSprite(&s); });
    EXPECT_TRUE(RegionIs(0, 0, 16, 16, 0, 0)) << "stays covered";

    // The white flag is set before the fade-in starts and is gone when it ends, so each white fade
    // has to set it again.
    g_Fade.m_dwFlags |= FADE_WHITE;
    g_Fade.Start(FADE_IN, FADE_STEP_SCREEN);
    for (int frame = 1; frame <= 30; ++frame) {
        DrawFrame([&] { DrawListPushSprite(&s); });
        EXPECT_EQ(g_Fade.GetState(), frame < 30 ? FADE_IN : FADE_IDLE) << frame;
        if (frame == 1) {
            // This point lies outside the sprite on a black background, so its brightness can come
            // only from the veil.
            EXPECT_GT(Channel(Pixel(100, 100), 1), 200) << "white veil";
        }
    }
    EXPECT_EQ(g_Fade.m_dwFlags & FADE_WHITE, 0u);
    EXPECT_TRUE(RegionIs(0, 0, 16, 16, kRed, 0));
    EXPECT_EQ(Pixel(100, 100), 0xFF000000u);
}

TEST_F(DrawListTest, VeilLiesBetweenItsBucketAndTheFade)
{
    Picture p = MakeTexture(16, 16, 16, [](int, int) { return kWhite; });
    // The two upper sprites are one bucket below and one above the veil set with 600. The third is
    // in the lower bucket too, but at y 400, outside the upper half.
    SPRITEDRAW under = Sprite(p.tex.get(), 0, 0, 3639), over = Sprite(p.tex.get(), 20, 0, 3641),
               lower = Sprite(p.tex.get(), 0, 400, 3639);
    // Alpha 0x80 squared is 64 of 255, so white under the veil drops to 191, which is 0xBF.
    g_Fade.SetVeil(1, 0x80000000, 600, FADE_VEIL_UPPER);
    DrawFrame([&] {
        DrawListPushSprite(&under);
        DrawListPushSprite(&over);
        DrawListPushSprite(&lower);
    });
    // Alpha 0x80 squared darkens by about a quarter.
    EXPECT_TRUE(RegionIs(0, 0, 16, 16, 0xBFBFBF, 3));
    EXPECT_TRUE(RegionIs(20, 0, 16, 16, kWhite, 0));
    EXPECT_TRUE(RegionIs(0, 400, 16, 16, kWhite, 0)) << "only the upper half is veiled";
}

TEST_F(DrawListTest, AFrameOfPicturesTextInBothFacesAndAFade)
{
    Picture back = MakeTexture(200, 100, 128, [](int, int) { return kBlue; });
    Picture mark = MakeTexture(40, 40, 128, [](int x, int) { return x < 20 ? kRed : kGreen; });
    SPRITEDRAW s1 = Sprite(back.tex.get(), 0, 0), s2 = Sprite(mark.tex.get(), 300, 0, 691, SPRFLAG_FLIPX);
    // The two texts differ in their last field, which picks the face. A solid square is used as
    // the glyph so that a region inside it has one flat colour.
    TEXTDRAW normal = {}, heavy = {};
    normal = {100, 200, 700, 0xFFFFFF, "■", 0, 20, 0};
    heavy = {200, 200, 700, 0x00FF00, "■", 0, 15, 1};
    // Half way through a fade-out: the quad's alpha 127 squared leaves about three quarters.
    g_Fade.Start(FADE_OUT, 0.5f);
    DrawFrame([&] {
        DrawListPushSprite(&s1);
        DrawListPushSprite(&s2);
        DrawListPushText(&normal);
        DrawListPushText(&heavy);
    });
    // The first frame brings the fade to 0.5, an alpha of 127. Squared that is 63 of 255, which
    // leaves 192, or 0xC0, of a full channel.
    EXPECT_TRUE(RegionIs(0, 0, 200, 100, 0x0000C0));
    EXPECT_TRUE(RegionIs(300, 0, 20, 40, 0x00C000)) << "flipped: green on the left";
    EXPECT_TRUE(RegionIs(320, 0, 20, 40, 0xC00000));
    // The tested areas lie a few pixels inside the glyphs of size 20 and 15, so soft edges do not
    // count.
    EXPECT_TRUE(RegionIs(105, 205, 8, 8, 0xC0C0C0));
    EXPECT_TRUE(RegionIs(204, 204, 6, 6, 0x00C000));
    EXPECT_TRUE(RegionIs(400, 300, 100, 100, 0));
}

TEST_F(DrawListTest, DiscardDrawsNothingButFreesTheRectangles)
{
    // Rectangles that were never given back would fill the 16 MiB allocator
    // long before the last of these frames.
    const RECT rect = {0, 0, 50, 50};
    for (int frame = 0; frame < 200; ++frame) {
        DrawListClear();
        // In all 200,000 rectangles are queued, each needing memory of its own until the flush.
        for (int i = 0; i < 1000; ++i) DrawListPushRect(&rect, 690 + i % 3, 0xFFFFFFFF, 0);
        ASSERT_EQ(DrawListGetCount(), 1000) << frame;
        // A flush with 1 skips the drawing but still gives the memory back, so the region checked
        // below stays black.
        DrawListFlush(1);
    }
    EXPECT_TRUE(RegionIs(0, 0, 50, 50, 0, 0));
    EXPECT_EQ(g_Memory.Check(), 1);
}

TEST_F(DrawListTest, PrimitiveKindsDrawLinesWireFramesAndSolids)
{
    PRIMVERTEX tri[3] = {{100, 100, 0xFFFFFFFF}, {200, 100, 0xFFFFFFFF}, {100, 200, 0xFFFFFFFF}};
    PRIMVERTEX line[2] = {{10, 50, 0xFFFFFFFF}, {60, 50, 0xFFFFFFFF}};
    // PRIM_TRILIST draws only the outline, so its inside stays black, while PRIM_TRIANGLES fills
    // it. Kind 9 is unknown and draws nothing.
    const struct {
        int kind;
        PRIMVERTEX* v;
        int count;
        bool edge, inside;  // (150, 100) on the top edge, (120, 120) inside
    } cases[] = {
        {PRIM_TRILIST, tri, 3, true, false},
        {PRIM_TRIANGLES, tri, 3, true, true},
        {9, tri, 3, false, false},
    };
    for (const auto& c : cases) {
        PRIMDRAW prim = {c.kind, c.v, 690, c.count, 0};
        DrawFrame([&] { DrawListPushPrim(&prim); });
        EXPECT_EQ(Pixel(150, 100) == 0xFFFFFFFFu, c.edge) << c.kind;
        EXPECT_EQ(Pixel(120, 120) == 0xFFFFFFFFu, c.inside) << c.kind;
    }
    // The count is in vertices, not in lines: two vertices make one line.
    PRIMDRAW lines = {PRIM_LINELIST, line, 690, 2, 0};
    DrawFrame([&] { DrawListPushPrim(&lines); });
    EXPECT_EQ(Pixel(30, 50), 0xFFFFFFFFu);
    // Two rows below the line the background is untouched, so the line is thin.
    EXPECT_EQ(Pixel(30, 52), 0xFF000000u);
}
