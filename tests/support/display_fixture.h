// A headless display for tests: the main window on SDL's offscreen driver, the
// software renderer, the tagged allocator and the six fonts; and pictures in
// the pack image layout made from plain pixels.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "drawList.h"
#include "plat_window.h"

class DisplayTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // One frame drawn from the draw list as the frame loop draws it, without present.
    void DrawFrame(const std::function<void()>& queue);
    // ARGB of one pixel, alpha forced to 0xFF, of the frame drawn last.
    uint32_t Pixel(int x, int y);
    // True when every pixel of the rectangle is within tolerance of argb.
    bool RegionIs(int x, int y, int w, int h, uint32_t argb, int tolerance = 2);

    HWND hWnd = nullptr;
};

// A plain sprite record: whole texture, opaque, unscaled.
SPRITEDRAW Sprite(CTexture* tex, int x, int y, int priority = DRAWLIST_DEFAULT_PRIORITY, uint32_t flags = 0);

// A picture of w x h pixels in tiles of tileSize whose pixel (x, y) has the
// palette colour colour(x, y) (0xRRGGBB; at most 256 distinct) and, when
// withAlpha, the alpha alpha(x, y).
std::vector<uint8_t> MakePicture(int w, int h, int tileSize, const std::function<uint32_t(int, int)>& colour,
                                 const std::function<uint8_t(int, int)>& alpha = nullptr);

// Channel c (0 blue, 1 green, 2 red, 3 alpha) of an ARGB value.
inline int Channel(uint32_t argb, int c) { return int(argb >> (8 * c) & 0xFF); }
