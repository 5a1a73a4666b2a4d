/*
 * Checks the display layer by drawing and reading pixels back, through the sprite list as well as
 * through the Plat drawing calls beneath it. Device loss is imitated by pushing SDL's reset
 * events, after which textures must be rebuilt and render targets must count as empty. The
 * blending tests compute the expected colour of each pixel from the source and the patterned
 * background, and allow a difference of two for rounding. The last tests resize the window, where
 * the frame is scaled and may be letterboxed.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "display.h"
#include "display_fixture.h"
#include "plat_display.h"
#include "plat_ime.h"
#include "plat_internal.h"
#include "taskList.h"
#include "drawList.h"
#include "texture.h"

namespace {

// Notes the order in which textures are rebuilt.
std::vector<const CTexture*> g_Rebuilt;
// Behaves as a plain CPackTexture but logs itself first, so a test can see which textures were
// rebuilt, in what order and how often.
class WatchedTexture : public CPackTexture {
public:
    int CreateSurface() override
    {
        g_Rebuilt.push_back(this);
        return CPackTexture::CreateSurface();
    }
};

// Writes pixel(x, y) into each pixel of the top-left w by h of a texture.
template <typename Pixel>
void FillTexture(PlatTexture* tex, int w, int h, Pixel pixel)
{
    int pitch = 0;
    // Rows advance by the pitch in bytes, which can be more than four times the width.
    uint8_t* row = static_cast<uint8_t*>(PlatTexLock(tex, &pitch));
    // A fatal assertion leaves only this function; the calling test is marked as failed but goes
    // on.
    ASSERT_NE(row, nullptr);
    for (int y = 0; y < h; ++y, row += pitch)
        for (int x = 0; x < w; ++x) {
            const uint32_t p = pixel(x, y);
            memcpy(row + 4 * x, &p, 4);
        }
    PlatTexUnlock(tex);
}

// An opaque pattern that differs from pixel to pixel, for blends to be seen over.
uint32_t Floor(int x, int y) { return 0xFF000000u | uint32_t(x * 7 % 256) << 16 | uint32_t(y * 5 % 256) << 8 | uint32_t((x + y) % 256); }

// A frame-sized picture of the floor pattern.
PlatTexture* MakeFloor()
{
    // Gives null when no texture could be made. The caller owns the result and destroys it.
    PlatTexture* floor = PlatTexCreate(800, 600, PLAT_TEX_ARGB8888);
    if (floor) FillTexture(floor, 800, 600, Floor);
    return floor;
}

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
    // Drawn the same way in two frames, a scaled picture is drawn from a copy.
    SPRITEDRAW sa = Sprite(a.get(), 0, 0), sb = Sprite(b.get(), 20, 0), half = Sprite(a.get(), 40, 0, 690, SPRFLAG_TRANSFORM);
    // The 16-pixel picture comes out 8 pixels wide, so x from 40 to 47 is red and 48 onwards stays
    // black.
    half.scale = 0.5f;
    const auto draw = [&] {
        DrawListPushSprite(&sa);
        DrawListPushSprite(&sb);
        DrawListPushSprite(&half);
    };
    DrawFrame(draw);
    // This second identical frame brings the scaled copy into being before the reset, so a copy
    // left over from the old renderer would be noticed afterwards.
    DrawFrame(draw);
    EXPECT_TRUE(RegionIs(40, 0, 8, 8, 0xFF0000, 0));
    const int count = TexGetCount();
    // Creation may have logged the textures already; from here on only the rebuild counts.
    g_Rebuilt.clear();

    SDL_Event reset = {};
    reset.type = SDL_RENDER_DEVICE_RESET;
    ASSERT_EQ(SDL_PushEvent(&reset), 1);
    EXPECT_EQ(DspTestDevice(), 1);
    EXPECT_EQ(DspIsCreated(), 1);
    // Rebuilding must work on the registered textures in place, neither adding nor losing one.
    EXPECT_EQ(TexGetCount(), count);
    const std::vector<const CTexture*> newestFirst = {b.get(), a.get()};
    // The second texture was created last, so it comes first. Comparing the whole list also shows
    // that each was rebuilt exactly once.
    EXPECT_EQ(g_Rebuilt, newestFirst);
    // Several frames are needed because the first may draw the scaled picture directly and a later
    // one from a new copy.
    for (int frame = 0; frame < 3; ++frame) {
        DrawFrame(draw);
        EXPECT_TRUE(RegionIs(0, 0, 16, 16, 0xFF0000, 0)) << frame;
        EXPECT_TRUE(RegionIs(20, 0, 16, 16, 0x0000FF, 0)) << frame;
        EXPECT_TRUE(RegionIs(40, 0, 8, 8, 0xFF0000, 0)) << frame;
        EXPECT_TRUE(RegionIs(48, 0, 8, 8, 0, 0)) << frame;
    }
    EXPECT_EQ(DspTestDevice(), 1) << "one reset, one re-creation";
}


namespace {

LRESULT QuietProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

// Every renderer but the software one is refused, as on a machine without a
// graphics card.
class NoHardwareTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The hint is read when a renderer is created, so it has to be in place before DspInit
        // runs.
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        ASSERT_TRUE(PlatWindowSystemInit("Lumbrook"));
        hWnd = PlatCreateWindow({"Orvinta", 800, 600, QuietProc});
        ASSERT_NE(hWnd, nullptr);
    }
    void TearDown() override
    {
        // The display is released while its window still exists; the window system goes after it.
        DspRelease(hWnd);
        PlatWindowSystemQuit();
        // Hints hold for the whole process, so the choice is given back for the tests that follow.
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, nullptr);
    }
    HWND hWnd = nullptr;
};

}  // namespace

TEST_F(NoHardwareTest, DeviceFlagsChooseTheRendererOrFail)
{
    // The first three rows ask for something the software renderer can provide, if need be in a
    // window. Hardware only cannot be met, with or without full screen.
    const struct {
        int32_t flags;
        int created;
    } cases[] = {
        {0, 1},
        {DSP_DEVFLAG_SOFTWARE, 1},
        {DSP_DEVFLAG_TRYFULL, 1},  // full screen does not help; back to the window
        {DSP_DEVFLAG_HWONLY, 0},
        {DSP_DEVFLAG_HWONLY | DSP_DEVFLAG_TRYFULL, 0},
    };
    for (const auto& c : cases) {
        // Each row starts without a display, so DspIsCreated cannot be reporting the row before.
        DspRelease(hWnd);
        const DSPOPTION option = {1, 0, 0, 0, c.flags, 0};
        EXPECT_EQ(DspInit(hWnd, &option), c.created) << c.flags;
        EXPECT_EQ(DspIsCreated(), c.created) << c.flags;
        EXPECT_EQ(g_DspOption.bFullScreen, 0) << c.flags;
        EXPECT_EQ(g_pDspDriver != nullptr, c.created == 1) << c.flags;
        if (c.created) {
            // A software device is reported as keeping its textures in system memory and as having
            // no hardware rasteriser.
            EXPECT_EQ(g_DspOption.dwMemoryKind, DSP_MEM_SYSTEM);
            EXPECT_EQ(g_pDspDriver->device.bHwRaster, 0);
        }
        // Asks SDL as well, since the option could say windowed while the window had stayed full
        // screen after the failed attempt.
        EXPECT_EQ(SDL_GetWindowFlags(PlatSdlWindow()) & SDL_WINDOW_FULLSCREEN, 0u) << c.flags;
    }
}

TEST_F(NoHardwareTest, ADeviceThatCannotBeRestoredPostsTheQuitCommand)
{
    const DSPOPTION option = {1, 0, 0, 0, 0, 0};
    ASSERT_EQ(DspInit(hWnd, &option), 1);
    // The display was created with no special demands. Asking for hardware only now makes the
    // re-creation after the reset fail, just as in the table above.
    g_DspOption.dwDeviceFlags = DSP_DEVFLAG_HWONLY;
    PlatMsg msg = {};
    // Empties the queue, so a quit command found later must come from the failed restore.
    while (PlatPeekMessage(msg)) {}

    SDL_Event reset = {};
    reset.type = SDL_RENDER_TARGETS_RESET;
    ASSERT_EQ(SDL_PushEvent(&reset), 1);
    // Rendering itself notices the reset and tries to restore the display; no separate
    // DspTestDevice call is made here.
    EXPECT_EQ(AppRender(), 0);
    EXPECT_EQ(DspIsCreated(), 0);
    bool posted = false;
    while (PlatPeekMessage(msg)) posted |= msg.message == WM_COMMAND && msg.wParam == 40002 && msg.lParam == 5;
    EXPECT_TRUE(posted);
    EXPECT_EQ(AppRender(), 0) << "no display, no frame";
    EXPECT_EQ(DspOnPaint(1), 0);
}

TEST_F(DisplayDeviceTest, FullScreenToggleKeepsTheFrames)
{
    const std::vector<uint8_t> red = MakePicture(16, 16, 16, [](int, int) { return 0xFF0000u; });
    CPackTexture tex;
    ASSERT_EQ(tex.Create(red.data(), uint32_t(red.size())), 1);
    SPRITEDRAW s = Sprite(&tex, 0, 0);

    ASSERT_EQ(DspToggleFullScreen(), 1);
    EXPECT_EQ(g_DspOption.bFullScreen, 1);
    // The desktop full-screen value includes the plain full-screen bit, so the later check of that
    // bit alone covers both kinds.
    EXPECT_NE(SDL_GetWindowFlags(PlatSdlWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    DrawFrame([&] { DrawListPushSprite(&s); });
    EXPECT_EQ(DspPresent(), 1);

    ASSERT_EQ(DspToggleFullScreen(), 1);
    EXPECT_EQ(g_DspOption.bFullScreen, 0);
    EXPECT_EQ(SDL_GetWindowFlags(PlatSdlWindow()) & SDL_WINDOW_FULLSCREEN, 0u);
    int w = 0, h = 0;
    // Leaving full screen must also bring back the window's former size.
    SDL_GetWindowSize(PlatSdlWindow(), &w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    // The same texture object is drawn after both switches without being created again.
    DrawFrame([&] { DrawListPushSprite(&s); });
    EXPECT_TRUE(RegionIs(0, 0, 16, 16, 0xFF0000, 0));
}

TEST_F(DisplayDeviceTest, PaintDrawsOnlyWhilePaused)
{
    DrawFrame([] {});
    // A full white fade serves as a marker: the black frame turns white only if the paint call
    // really draws.
    g_Fade.m_dwFlags = FADE_WHITE;
    g_Fade.m_fValue = 1.0f;
    // Both calls return 0 whether or not they draw, so the pixel is the only evidence.
    EXPECT_EQ(DspOnPaint(0), 0);
    EXPECT_EQ(Pixel(400, 300), 0xFF000000u);
    EXPECT_EQ(DspOnPaint(1), 0);
    EXPECT_EQ(Pixel(400, 300), 0xFFFFFFFFu);
}

// A texture's pixels may be replaced: an opaque picture is copied, and the same
// texture blends again once its new pixels let the background through, drawn
// straight or as turned triangles, at full or half alpha.
TEST_F(DisplayDeviceTest, ReplacedPixelsBlendOnceTheyAreNoLongerOpaque)
{
    PlatTexture* tex = PlatTexCreate(8, 8, PLAT_TEX_ARGB8888);
    ASSERT_NE(tex, nullptr);
    const auto fill = [&](uint32_t argb) { FillTexture(tex, 8, 8, [argb](int, int) { return argb; }); };
    // Sits two pixels to the right of the sprite at 0..7, so both ways of drawing can be checked
    // in one frame. The last two values of a corner are texture coordinates from 0 to 1.
    const PlatVertex quad[4] = {{10.0f, 0.0f, 0xFFFFFFFF, 0, 0},
                                {18.0f, 0.0f, 0xFFFFFFFF, 1, 0},
                                {18.0f, 8.0f, 0xFFFFFFFF, 1, 1},
                                {10.0f, 8.0f, 0xFFFFFFFF, 0, 1}};
    // Two triangles, 0-1-2 and 0-2-3, share the diagonal and cover the quad once.
    static const int kFan[6] = {0, 1, 2, 0, 2, 3};
    // The order matters: one texture goes from opaque to see-through and back, so what is known
    // about its opacity must follow each new fill. For half alpha over blue, red is 255 * 128 /
    // 255 = 0x80 and blue 255 * 127 / 255 = 0x7F.
    const struct {
        uint32_t pixels;
        uint32_t diffuse;  // the sprite's colour and alpha
        uint32_t seen;     // over blue
    } cases[] = {
        {0xFFFF0000, 0xFFFFFFFF, 0xFF0000},
        {0x00FF0000, 0xFFFFFFFF, 0x0000FF},  // the same texture, now see-through
        {0xFFFF0000, 0xFFFFFFFF, 0xFF0000},  // and opaque again
        {0xFFFF0000, 0x80FFFFFF, 0x80007F},  // an opaque picture at half alpha still blends
        {0x80FF0000, 0xFFFFFFFF, 0x80007F},
    };
    for (const auto& c : cases) {
        fill(c.pixels);
        PlatVertex v[4];
        for (int i = 0; i < 4; ++i) {
            v[i] = quad[i];
            v[i].argb = c.diffuse;
        }
        // Blue goes down afresh for each row; otherwise the row before would show through the
        // see-through one.
        ASSERT_TRUE(PlatDisplayClear(0xFF0000FF));
        EXPECT_TRUE(PlatDrawSprite(tex, 0, 0, 8, 8, c.diffuse, false, false));
        EXPECT_TRUE(PlatDrawTriangles(tex, v, 4, kFan, 6, PLAT_BLEND_ALPHA));
        EXPECT_TRUE(RegionIs(0, 0, 8, 8, c.seen)) << std::hex << c.pixels << " " << c.diffuse << " sprite";
        EXPECT_TRUE(RegionIs(10, 0, 8, 8, c.seen)) << std::hex << c.pixels << " " << c.diffuse << " triangles";
    }
    PlatTexDestroy(tex);
}

// A target keeps what was drawn into it, alpha and all, and is drawn in one
// call; a new renderer has none of it.
TEST_F(DisplayDeviceTest, ATargetHoldsItsDrawingUntilTheDisplayIsRecreated)
{
    ASSERT_TRUE(PlatDisplayGetCaps().targets);
    PlatTexture* tex = PlatTexCreate(4, 4, PLAT_TEX_ARGB8888);
    PlatTexture* target = PlatTexCreateTarget(8, 8);
    ASSERT_NE(tex, nullptr);
    ASSERT_NE(target, nullptr);
    int pitch = 0;
    // A target has no pixels of its own to write to, so locking it is refused.
    EXPECT_EQ(PlatTexLock(target, &pitch), nullptr);
    FillTexture(tex, 4, 4, [](int, int) { return 0x80FF0000u; });
    // A new target counts as empty until it has been through one begin and end.
    EXPECT_FALSE(PlatTexHoldsDrawing(target));
    EXPECT_FALSE(PlatDisplayBeginTarget(tex)) << "a texture with pixels of its own";

    ASSERT_TRUE(PlatDisplayClear(0xFF0000FF));
    ASSERT_TRUE(PlatDisplayBeginTarget(target));
    EXPECT_FALSE(PlatDisplayBeginTarget(target)) << "one target at a time";
    // Unblended: the target takes the half alpha as it stands.
    const PlatVertex quad[4] = {{2, 2, 0xFFFFFFFF, 0, 0}, {6, 2, 0xFFFFFFFF, 1, 0}, {6, 6, 0xFFFFFFFF, 1, 1}, {2, 6, 0xFFFFFFFF, 0, 1}};
    static const int kFan[6] = {0, 1, 2, 0, 2, 3};
    // Blending here would weaken the picture twice: red would enter the target as 0x80 with alpha
    // 0x80 and then show as about 0x40 over the frame.
    EXPECT_TRUE(PlatDrawTriangles(tex, quad, 4, kFan, 6, PLAT_BLEND_NONE));
    PlatDisplayEndTarget();
    EXPECT_TRUE(PlatTexHoldsDrawing(target));
    // The quad lay at 2..5 inside the target. Had it gone to the frame instead, this corner would
    // no longer be plain blue.
    EXPECT_TRUE(RegionIs(0, 0, 20, 20, 0x0000FF, 0)) << "the frame untouched";

    // Drawn at 10, 10, the target puts the quad at 12..15 with a transparent border of two pixels
    // around it.
    EXPECT_TRUE(PlatDrawSprite(target, 10, 10, 8, 8, 0xFFFFFFFF, false, false));
    EXPECT_TRUE(RegionIs(10, 10, 8, 2, 0x0000FF, 0)) << "cleared to transparent";
    EXPECT_TRUE(RegionIs(12, 12, 4, 4, 0x80007F)) << "blended once, over the frame";
    EXPECT_TRUE(RegionIs(16, 10, 2, 8, 0x0000FF, 0));

    SDL_Event reset = {};
    reset.type = SDL_RENDER_DEVICE_RESET;
    ASSERT_EQ(SDL_PushEvent(&reset), 1);
    EXPECT_EQ(DspTestDevice(), 1);
    // The texture object outlives the reset, but its contents went with the old renderer.
    EXPECT_FALSE(PlatTexHoldsDrawing(target));
    ASSERT_TRUE(PlatDisplayClear(0xFF0000FF));
    // An empty target is refused and leaves the frame as it was, rather than showing undefined
    // pixels.
    EXPECT_FALSE(PlatDrawSprite(target, 10, 10, 8, 8, 0xFFFFFFFF, false, false));
    EXPECT_TRUE(RegionIs(10, 10, 8, 8, 0x0000FF, 0));
    ASSERT_TRUE(PlatDisplayBeginTarget(target)) << "drawn into again on the new renderer";
    // Nothing was drawn in between: clearing to transparent is enough for the target to count as
    // holding a drawing.
    PlatDisplayEndTarget();
    EXPECT_TRUE(PlatTexHoldsDrawing(target));
    PlatTexDestroy(target);
    PlatTexDestroy(tex);
}

// Wide see-through rectangles of one colour blend as any rectangle does,
// whatever their colour, size and place, and leave what is outside alone.
TEST_F(DisplayDeviceTest, WideSeeThroughRectanglesBlendOverTheFrame)
{
    PlatTexture* under = MakeFloor();
    ASSERT_NE(under, nullptr);
    static const int kFan[6] = {0, 1, 2, 0, 2, 3};
    // Some rectangles reach past the frame on one or more sides, one by a single row (601). The
    // first colour returns at another size and again at the end with others in between, so a
    // result kept from an earlier row would show.
    const struct {
        int l, t, r, b;
        uint32_t argb;
    } cases[] = {
        {0, 0, 800, 600, 0x40000000},  {13, 7, 790, 590, 0x80FFFFFF},  {-50, 300, 900, 700, 0xC0203040},
        {100, 0, 400, 601, 0x20FF0000}, {0, 0, 800, 600, 0x4000FF00},   {5, 74, 795, 226, 0x40000000},
        {0, 0, 800, 600, 0x800000FF},  {0, 0, 800, 600, 0x40000000},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(PlatDisplayClear(0xFF000000));
        ASSERT_TRUE(PlatDrawSprite(under, 0, 0, 800, 600, 0xFFFFFFFF, false, false));
        const PlatVertex v[4] = {{float(c.l), float(c.t), c.argb, 0, 0},
                                 {float(c.r), float(c.t), c.argb, 0, 0},
                                 {float(c.r), float(c.b), c.argb, 0, 0},
                                 {float(c.l), float(c.b), c.argb, 0, 0}};
        // Without a texture the vertex colour alone is drawn, so the texture coordinates stay at
        // zero.
        ASSERT_TRUE(PlatDrawTriangles(nullptr, v, 4, kFan, 6, PLAT_BLEND_ALPHA));
        std::vector<uint32_t> px;
        ASSERT_TRUE(PlatDisplayReadPixels(0, 0, 800, 600, px));
        int wrong = 0;
        const int a = int(c.argb >> 24);
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                // The right and bottom edges are exclusive: a rectangle from 13 to 790 covers
                // columns 13 to 789.
                const bool inside = x >= c.l && x < c.r && y >= c.t && y < c.b;
                for (int ch = 0; ch < 3; ++ch) {
                    const int d = Channel(Floor(x, y), ch), s = Channel(c.argb, ch);
                    // With s = 255, a = 128 and d = 100 this gives (32640 + 12700) / 255 = 177.
                    const int want = inside ? (s * a + d * (255 - a)) / 255 : d;
                    // Misses are counted rather than asserted one by one, so a bad rectangle gives
                    // a single message instead of up to 1,440,000.
                    if (std::abs(Channel(px[size_t(y) * 800 + size_t(x)], ch) - want) > 2) ++wrong;
                }
            }
        EXPECT_EQ(wrong, 0) << c.l << " " << c.t << " " << c.r << " " << c.b << " " << std::hex << c.argb;
    }
    PlatTexDestroy(under);
}

// A picture drawn at full alpha has its opaque inside copied and only the
// rest blended: every pixel still shows its texel blended by the texel's own
// alpha over what lay below, drawn from the picture's pixels or from a
// target it was drawn into, flipped or not. At half alpha all of it blends.
TEST_F(DisplayDeviceTest, PicturesWithAnOpaqueInsideBlendOnlyAroundIt)
{
    PlatTexture* under = MakeFloor();
    ASSERT_NE(under, nullptr);
    // Each shape puts its see-through texels elsewhere: at the edges, in wide margins, at the
    // exact centre or at one point off it. Treating any of them as part of the opaque inside would
    // copy a texel that has to be blended.
    const struct {
        const char* name;
        int w, h;
        std::function<int(int x, int y, int w, int h)> alpha;
    } cases[] = {
        {"opaque", 40, 30, [](int, int, int, int) { return 0xFF; }},
        {"rounded corners", 71, 101,
         [](int x, int y, int w, int h) {
             // dx and dy tell how far a texel reaches into the outer six columns and rows. The
             // corner 0, 0 gives 36 + 36 = 72 and is clear; 0, 50 gives 36 and is half
             // see-through; 1, 50 gives 25 and is opaque.
             const int dx = std::max({6 - x, x - (w - 7), 0}), dy = std::max({6 - y, y - (h - 7), 0});
             const int d = dx * dx + dy * dy;
             return d > 36 ? 0 : d > 25 ? 0x80 : 0xFF;
         }},
        {"see-through edges", 64, 48, [](int x, int y, int w, int h) { return x >= w - 4 ? 0 : x == 0 || y == h - 1 ? 0x80 : 0xFF; }},
        {"a hole off the centre", 50, 50, [](int x, int y, int, int) { return x == 31 && y == 20 ? 0 : 0xFF; }},
        {"an opaque inside a see-through frame", 40, 40,
         [](int x, int y, int w, int h) { return x < 4 || y < 4 || x >= w - 4 || y >= h - 4 ? 0x20 : 0xFF; }},
        {"a see-through centre", 40, 40, [](int x, int y, int, int) { return x == 20 && y == 20 ? 0x80 : 0xFF; }},
        {"see-through margins", 60, 40,
         [](int x, int y, int w, int h) { return x < 10 || y >= h - 6 || x == w - 1 ? 0 : y < 3 ? 0x60 : 0xFF; }},
        {"fully see-through", 32, 32, [](int, int, int, int) { return 0; }},
        {"half alpha", 48, 48, [](int, int, int, int) { return 0x80; }},
        {"one opaque pixel", 1, 1, [](int, int, int, int) { return 0xFF; }},
        {"one see-through pixel", 1, 1, [](int, int, int, int) { return 0x40; }},
    };
    enum Way { STRAIGHT, FLIPPED, FROM_TARGET, TARGET_FLIPPED, HALF_ALPHA, WAY_NUM };
    const char* const kWayNames[WAY_NUM] = {"straight", "flipped", "from a target", "a target flipped", "at half alpha"};
    // Away from the origin, so mixing up picture and frame coordinates gives wrong colours.
    const int x0 = 101, y0 = 57;
    for (const auto& c : cases) {
        // Red and green change from texel to texel, which makes a shifted or wrongly flipped copy
        // visible even where all of it is opaque.
        const auto texel = [&](int x, int y) {
            return uint32_t(c.alpha(x, y, c.w, c.h)) << 24 | uint32_t((x * 13 + y * 29) % 256) << 16 | uint32_t((x * 3 + y * 7) % 256) << 8 | 0x40u;
        };
        PlatTexture* tex = PlatTexCreate(c.w, c.h, PLAT_TEX_ARGB8888);
        PlatTexture* target = PlatTexCreateTarget(c.w, c.h);
        ASSERT_NE(tex, nullptr);
        ASSERT_NE(target, nullptr);
        // The target is drawn into twice: an opaque drawing is kept apart from the target.
        FillTexture(tex, c.w, c.h, [](int, int) { return 0xFF00FF00u; });
        // The first pass draws solid green, then the fill at its end puts the case's picture into
        // the texture for the second. Green left over from the first drawing would show wherever
        // the picture is see-through.
        for (int pass = 0; pass < 2; ++pass) {
            ASSERT_TRUE(PlatDisplayBeginTarget(target)) << c.name << " pass " << pass;
            // Unblended, so see-through texels replace the green with their own alpha instead of
            // letting it stay.
            ASSERT_TRUE(PlatDrawSprite(tex, 0, 0, c.w, c.h, 0xFFFFFFFF, false, false, PLAT_BLEND_NONE));
            PlatDisplayEndTarget();
            FillTexture(tex, c.w, c.h, texel);
        }
        for (int way = 0; way < WAY_NUM; ++way) {
            const bool flipped = way == FLIPPED || way == TARGET_FLIPPED;
            const int mod = way == HALF_ALPHA ? 0x80 : 0xFF;
            ASSERT_TRUE(PlatDisplayClear(0xFF000000));
            ASSERT_TRUE(PlatDrawSprite(under, 0, 0, 800, 600, 0xFFFFFFFF, false, false));
            PlatTexture* drawn = way == FROM_TARGET || way == TARGET_FLIPPED ? target : tex;
            // Repeats the value in all four bytes: 0x80 becomes 0x80808080, which halves the
            // colour as well as the alpha.
            ASSERT_TRUE(PlatDrawSprite(drawn, x0, y0, c.w, c.h, uint32_t(mod) * 0x01010101u, flipped, flipped));
            std::vector<uint32_t> px;
            // Two extra pixels on every side reveal drawing that spills over the picture's edge.
            ASSERT_TRUE(PlatDisplayReadPixels(x0 - 2, y0 - 2, c.w + 4, c.h + 4, px));
            int wrong = 0;
            for (int y = -2; y < c.h + 2; ++y)
                for (int x = -2; x < c.w + 2; ++x) {
                    const bool inside = x >= 0 && x < c.w && y >= 0 && y < c.h;
                    // Flipping mirrors both axes, so the top-left pixel shows texel w - 1, h - 1.
                    // Outside the picture the source is 0, whose zero alpha leaves the floor as
                    // expected.
                    const uint32_t s = inside ? texel(flipped ? c.w - 1 - x : x, flipped ? c.h - 1 - y : y) : 0;
                    const int a = Channel(s, 3) * mod / 255;
                    for (int ch = 0; ch < 3; ++ch) {
                        // At half alpha a channel of 200 becomes 200 * 128 / 255 = 100. With texel
                        // alpha 255 the blend alpha is 128, so over a floor of 50 the result is
                        // (12800 + 6350) / 255 = 75.
                        const int d = Channel(Floor(x0 + x, y0 + y), ch), sc = Channel(s, ch) * mod / 255;
                        const int want = (sc * a + d * (255 - a)) / 255;
                        // The block read back starts two pixels up and left, hence the + 2 on both
                        // axes and rows of w + 4.
                        if (std::abs(Channel(px[size_t(y + 2) * size_t(c.w + 4) + size_t(x + 2)], ch) - want) > 2) ++wrong;
                    }
                }
            EXPECT_EQ(wrong, 0) << c.name << ", " << kWayNames[way];
        }
        PlatTexDestroy(target);
        PlatTexDestroy(tex);
    }
    PlatTexDestroy(under);
}

// A window larger than the frame shows it scaled as one picture: pictures
// that touch in the frame still touch on the screen, with no seam between.
TEST_F(DisplayDeviceTest, AScaledWindowShowsTouchingPicturesWithoutSeams)
{
    PlatTexture* tex = PlatTexCreate(128, 128, PLAT_TEX_ARGB8888);
    ASSERT_NE(tex, nullptr);
    FillTexture(tex, 128, 128, [](int, int) { return 0xFFFFFFFFu; });

    // Both sides grow by 1.28, so each 128-pixel picture becomes 163.84 wide and its edges fall
    // between screen pixels, where seams would appear.
    SDL_SetWindowSize(PlatSdlWindow(), 1024, 768);
    ASSERT_TRUE(PlatDisplayClear(0xFF000000));
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(PlatDrawSprite(tex, 128 * i, 0, 128, 128, 0xFFFFFFFF, false, false));
    ASSERT_TRUE(PlatDisplayPresent());

    // Reads from SDL's renderer in window pixels, since the joins are only of interest after
    // scaling.
    SDL_Renderer* renderer = SDL_GetRenderer(PlatSdlWindow());
    int w = 0, h = 0;
    ASSERT_EQ(SDL_GetRendererOutputSize(renderer, &w, &h), 0);
    ASSERT_EQ(w, 1024);
    std::vector<uint32_t> screen(size_t(w) * h);
    ASSERT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, screen.data(), w * 4), 0);
    // The row of pictures ends at 512 * 1.28 = 655.36. Stopping short of that leaves out the outer
    // edge, which may blend with the black, but takes in all three inner joins. All three rows lie
    // within the scaled height of about 163.
    for (const int y : {10, 80, 150})
        for (int x = 0; x < 4 * 128 * 1024 / 800 - 1; ++x)
            ASSERT_EQ(screen[size_t(y) * w + x] & 0xFFFFFF, 0xFFFFFFu) << "seam at " << x << ", " << y;
    PlatTexDestroy(tex);
    SDL_SetWindowSize(PlatSdlWindow(), 800, 600);
}

// The input method places its candidates in window pixels: the client area's
// rectangle moves and grows with the letterboxed picture.
TEST_F(DisplayDeviceTest, TheCandidateRectangleFollowsTheScaledPicture)
{
    // The smaller of the two ratios sets the scale, and half of what is left over shifts the
    // picture. At 1600 by 1400 the scale is 2 and the bars above and below are (1400 - 1200) / 2 =
    // 100, so y = 50 * 2 + 100 = 200.
    struct Case {
        int windowW, windowH;
        SDL_Rect expected;
    } cases[] = {
        {800, 600, {100, 50, 160, 20}},
        {1000, 600, {200, 50, 160, 20}},   // bars left and right
        {1600, 1400, {200, 200, 320, 40}}, // twice the size, bars above and below
    };
    PlatImeSetOpen(true);
    for (const Case& c : cases) {
        SDL_SetWindowSize(PlatSdlWindow(), c.windowW, c.windowH);
        // Given in frame coordinates, and set again after each resize so that it is converted for
        // the new window size.
        PlatImeSetCandidateRect(100, 50, 160, 20);
        SDL_Rect r {};
        ASSERT_TRUE(PlatImeGetCandidateRect(r));
        EXPECT_TRUE(SDL_RectEquals(&r, &c.expected))
            << c.windowW << "x" << c.windowH << ": " << r.x << ", " << r.y << ", " << r.w << ", " << r.h;
    }
    PlatImeSetOpen(false);
    SDL_SetWindowSize(PlatSdlWindow(), 800, 600);
}
