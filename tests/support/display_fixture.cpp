/*
 * Brings up memory, window, renderer and fonts around each test, draws single frames from queued
 * commands and reads the resulting pixels back for comparison. Separate helpers make the input for
 * such frames: an encoded palette picture computed from colour functions, and a sprite record with
 * neutral settings.
 */
#include "display_fixture.h"

#include <cstdlib>
#include <map>

#include "display.h"
#include "drawList.h"
#include "drawText.h"
#include "memory.h"
#include "packImage.h"
#include "plat_display.h"
#include "plat_font.h"

namespace {

LRESULT QuietProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

}  // namespace

// A failed ASSERT leaves SetUp at once. GoogleTest then skips the test body but still runs
// TearDown, so TearDown can meet a display that is only partly set up.
void DisplayTest::SetUp()
{
    ASSERT_GT(g_Memory.Create(16u << 20), 0u);
    ASSERT_TRUE(PlatWindowSystemInit("Lumbrook"));
    hWnd = PlatCreateWindow({"Orvinta", 800, 600, QuietProc});
    ASSERT_NE(hWnd, nullptr);
    const DSPOPTION option = {1, 0, 0, 0, DSP_DEVFLAG_SOFTWARE, 0};
    ASSERT_EQ(DspInit(hWnd, &option), 1);
    g_dwOptFlags = 6 | OPTFLAG_TEX32;
    g_Fade.Reset();
    ASSERT_EQ(TextCreateFonts("HGSｺﾞｼｯｸE"), 1);
    ASSERT_EQ(CreateDibForDrawText(), 1);
}

void DisplayTest::TearDown()
{
    // The steps run in the reverse order of SetUp, with the allocator released last.
    ReleaseDibForDrawText();
    TextReleaseFonts();
    PlatFontShutdown();
    DspRelease(hWnd);
    PlatWindowSystemQuit();
    g_Memory.Release();
}

void DisplayTest::DrawFrame(const std::function<void()>& queue)
{
    TextCacheClearMarks();
    DrawListClear();
    // The callback has to queue after the clear above, which would drop its commands, and before
    // the flush below, which draws them.
    queue();
    g_Fade.Exec();
    DrawListFlush(0);
    TextCachePurge();
}

uint32_t DisplayTest::Pixel(int x, int y)
{
    std::vector<uint32_t> px;
    EXPECT_TRUE(PlatDisplayReadPixels(x, y, 1, 1, px));
    // A pixel that was read has its alpha forced, so it can't be 0; a result of 0 therefore means
    // that the read gave nothing.
    return px.empty() ? 0 : px[0] | 0xFF000000;
}

bool DisplayTest::RegionIs(int x, int y, int w, int h, uint32_t argb, int tolerance)
{
    std::vector<uint32_t> px;
    if (!PlatDisplayReadPixels(x, y, w, h, px)) return false;
    for (uint32_t p : px) {
        for (int c = 0; c < 3; ++c) {
            // Only blue, green and red are compared. With a tolerance of 2, a channel of 0x12
            // matches 0x10 and 0x13 does not.
            if (std::abs(Channel(p, c) - Channel(argb, c)) > tolerance) return false;
        }
    }
    return true;
}

std::vector<uint8_t> MakePicture(int w, int h, int tileSize, const std::function<uint32_t(int, int)>& colour,
                                 const std::function<uint8_t(int, int)>& alpha)
{
    PackPicture picture;
    picture.width = uint32_t(w);
    picture.height = uint32_t(h);
    picture.index.resize(size_t(w) * h);
    if (alpha) picture.alpha.resize(size_t(w) * h);
    std::map<uint32_t, uint8_t> palette;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t c = colour(x, y) & 0xFFFFFF;
            auto it = palette.find(c);
            if (it == palette.end()) {
                // Indices follow the order in which colours first appear, row by row. If 0x112233
                // comes first it gets index 0 and the palette bytes 0x33, 0x22, 0x11. A 257th
                // colour would wrap to index 0 and overwrite that entry.
                const uint8_t i = uint8_t(palette.size());
                it = palette.emplace(c, i).first;
                picture.palette[4 * i] = uint8_t(c);
                picture.palette[4 * i + 1] = uint8_t(c >> 8);
                picture.palette[4 * i + 2] = uint8_t(c >> 16);
            }
            picture.index[size_t(y) * w + x] = it->second;
            if (alpha) picture.alpha[size_t(y) * w + x] = alpha(x, y);
        }
    }
    std::vector<uint8_t> out;
    EXPECT_EQ(PackImageEncode(picture, uint32_t(tileSize), out), 1);
    return out;
}

SPRITEDRAW Sprite(CTexture* tex, int x, int y, int priority, uint32_t flags)
{
    SPRITEDRAW s = {};
    s.x = x;
    s.y = y;
    s.priority = priority;
    s.pTexture = tex;
    s.flags = flags;
    // The zeroed record would otherwise have an alpha and a scale of 0.
    s.alpha = 1.0f;
    s.scale = 1.0f;
    return s;
}
