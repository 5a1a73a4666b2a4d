// The 2D renderer in place of the old display device: one renderer on the
// main window with an 800 by 600 logical size, textures, triangle and line
// drawing, present and read-back.
//
// Coordinates handed to the draw calls are in the old pipeline's screen space,
// where pixel centres lie on whole numbers; the layer moves them by half a
// pixel into the renderer's own convention, so a quad from x - 0.5 to
// x + w - 0.5 covers exactly the pixels x to x + w - 1 and its texels land on
// pixel centres.
//
// Rendering happens on the main thread (the one that created the renderer).
// Textures may be made and filled on any thread: their pixels stay in memory
// until the main thread first draws them.
#pragma once
#include <cstdint>
#include <vector>

#include "plat_window.h"

constexpr int PLAT_DISPLAY_WIDTH = 800;
constexpr int PLAT_DISPLAY_HEIGHT = 600;

struct PlatDisplayCaps {
    bool accelerated;      // a hardware renderer
    bool argb8888;         // 32-bit textures with an alpha channel
    int maxTextureWidth;   // 0: the renderer names no limit
    int maxTextureHeight;
    bool targets;          // textures can be drawn into
};

struct PlatRect {
    int left, top, right, bottom;
};

// Makes the renderer on the window: a hardware one when accelerated is set
// (failing when there is none), else the software one. Answers false on failure.
bool PlatDisplayCreate(HWND window, bool accelerated);
void PlatDisplayRelease();
bool PlatDisplayExists();
const PlatDisplayCaps& PlatDisplayGetCaps();

// True once after the renderer reported that it lost its device or its
// targets; the caller re-creates the display.
bool PlatDisplayTakeReset();

// Full screen is the desktop's own mode with the logical size letterboxed;
// a window goes back to the given outer rectangle (null keeps its place).
void PlatDisplayApplyWindowStyle(HWND window, bool fullScreen, const PlatRect* windowRect);
// The outer window rectangle in screen coordinates.
void PlatDisplayGetWindowRect(HWND window, PlatRect* windowRect);

bool PlatDisplayClear(uint32_t argb);
bool PlatDisplayPresent();
// Carries out the drawing queued so far, which the renderer otherwise keeps
// until the present: benchmarks time single draws with it.
bool PlatDisplayFlush();
// Reads a rectangle of the frame in logical pixels as ARGB values, row by row.
bool PlatDisplayReadPixels(int x, int y, int w, int h, std::vector<uint32_t>& argb);

enum PlatTexFormat { PLAT_TEX_ARGB8888, PLAT_TEX_ARGB1555, PLAT_TEX_ARGB4444 };

struct PlatTexture;

// Any thread. Answers null for a size below 1 or above 4096.
PlatTexture* PlatTexCreate(int width, int height, PlatTexFormat format);
// Any thread; the renderer's copy is freed on the main thread.
void PlatTexDestroy(PlatTexture* texture);
// The texture's pixels (zeroed when first locked) and the bytes per row.
void* PlatTexLock(PlatTexture* texture, int* pitch);
// The pixels go to the renderer on the next draw that uses the texture.
void PlatTexUnlock(PlatTexture* texture);

// Any thread: a texture that the renderer draws into, to be drawn again in
// one call. Its pixels live in the renderer alone: it cannot be locked, and
// what was drawn into it is gone when the display is re-created. Answers
// null for a size below 1 or above 4096.
PlatTexture* PlatTexCreateTarget(int width, int height);
// Main thread: the draws that follow go into the target, cleared to
// transparent, until PlatDisplayEndTarget. Answers false (and draws stay
// where they went) where the renderer has no targets or the texture is none.
bool PlatDisplayBeginTarget(PlatTexture* target);
// Back to where the draws went before PlatDisplayBeginTarget.
void PlatDisplayEndTarget();
// True once a target was drawn into by the current renderer.
bool PlatTexHoldsDrawing(const PlatTexture* target);
// True where no texel lets anything through: of a target once drawn into,
// of a texture once its pixels were drawn.
bool PlatTexIsOpaque(const PlatTexture* texture);

struct PlatVertex {
    float x, y;
    uint32_t argb;   // modulates the texel (or is the colour without texture)
    float u, v;
};

enum PlatBlend { PLAT_BLEND_ALPHA, PLAT_BLEND_NONE };

// Triangles by index triples; texture may be null.
bool PlatDrawTriangles(PlatTexture* texture, const PlatVertex* vertices, int count, const int* indices,
                       int indexCount, PlatBlend blend);
// The texels (0, 0) to (w, h) of the texture onto the pixels (x, y) to
// (x + w, y + h), mirrored by the flips and modulated by argb: the quad of an
// unscaled, unrotated sprite, drawn the fast way. Unblended, the modulated
// texels replace the pixels, alpha and all (into a target).
bool PlatDrawSprite(PlatTexture* texture, int x, int y, int w, int h, uint32_t argb, bool flipX, bool flipY,
                    PlatBlend blend = PLAT_BLEND_ALPHA);
// Line segments between vertex pairs (strip: between neighbours), each in
// the colour of its first vertex.
bool PlatDrawLines(const PlatVertex* vertices, int count, bool strip, PlatBlend blend);
