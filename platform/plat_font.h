// Fonts in place of the old GDI fonts: FreeType faces found through
// fontconfig, measuring and drawing Shift-JIS text into 32-bit bitmaps.
// Nothing here needs a window, so text can be measured before one exists.
// Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>

struct PlatFont;

// Starts reading the font configuration on a thread of its own, so that it is
// ready when the first font is asked for; the calls that need it wait for it.
void PlatFontPrepare();

// The real family that stands in for a face name the game asks for
// ("ＭＳ ゴシック", "HGSｺﾞｼｯｸE", or any installed family); false when none
// is installed.
bool PlatFontFamilyInstalled(const char* sjisFace);

// height: the cell height in pixels (the face's em box). fixedPitch: every
// single-byte character advances by half the cell (rounded up) and every
// double-byte one by twice that, whatever the face's own advances.
// Answers null when no installed face stands in for the name. The face's file
// is opened when a glyph is first needed; one that cannot be opened then draws
// nothing.
PlatFont* PlatFontCreate(const char* sjisFace, int height, bool fixedPitch);
void PlatFontDestroy(PlatFont* font);

// Width and height in pixels of len bytes of Shift-JIS text.
bool PlatFontMeasure(PlatFont* font, const char* sjis, size_t len, int* width, int* height);

struct PlatBitmap32 {
    uint32_t* bits;  // top-down rows of pixels 0x00RRGGBB
    int width, height;
};

// Draws the text with its cell's top-left corner at (x, y), antialiased onto
// what the bitmap holds. colour and background are 0x00BBGGRR values; with
// opaque set the text's cell box is filled with the background first.
bool PlatFontDraw(PlatFont* font, const char* sjis, size_t len, int x, int y, uint32_t colour, bool opaque,
                  uint32_t background, const PlatBitmap32& bitmap);

// Frees FreeType and fontconfig; fonts made before must be destroyed first.
void PlatFontShutdown();
