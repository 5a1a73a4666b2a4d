/*
 * Draws strings into one shared bitmap, packs the result as a 16-bit image in vertical strips and
 * keeps a texture made from it in a cache. TextCreateFonts comes first, then CreateDibForDrawText,
 * which also measures the fonts; after that GetDrawTextTexture can make textures. Around a frame,
 * TextCacheClearMarks resets the marks, lookups set them, and TextCachePurge frees the entries
 * left unmarked.
 */
#include "drawText.h"

#include <algorithm>
#include <cstring>

#include "drawList.h"
#include "leBytes.h"
#include "log.h"
#include "memory.h"
#include "packImage.h"
#include "plat_display.h"
#include "texture.h"

PlatFont* g_pFont[FONT_TYPE_NUM * FONT_SIZE_NUM];
// Rows follow the order of g_pFont; measuring stops at the first failure, so the table can be
// shorter but its rows still match.
std::vector<FONTFWIDTH> g_vFontFWidth;
std::vector<TEXTCACHEENTRY> g_vTextCache;

namespace {

const char kTextTag[] = "TREM";
const char kNormalFace[] = "ＭＳ ゴシック";
// The shadow is COLORREF dark blue.
constexpr COLORREF kShadowColor = 0x640000;
constexpr uint32_t kTextStrip = 128;

// The text bitmap, 0x00RRGGBB pixels; empty until made.
std::vector<uint32_t> g_TextBitmap;

void ReportFailure(const char* name, const char* text)
{
    DebugOutput(name);
    DebugOutput("\n");
    DebugOutput(text);
    DebugOutput("\n");
}

// The row of g_vFontFWidth for the type's font of this size, or -1.
int FontRow(int fontSize, int fontType)
{
    const int base = fontType == 1 ? FONT_SIZE_NUM : 0;
    for (int i = 0; i < FONT_SIZE_NUM; ++i) {
        if (TEXT_FONT_SIZES[i] == fontSize && base + i < int(g_vFontFWidth.size())) return base + i;
    }
    return -1;
}

// Empties the entry but leaves it in the vector, where MakeDrawTextTexture finds it again by its
// null texture.
void FreeEntry(TEXTCACHEENTRY& e)
{
    delete e.pTexture;
    if (e.pImage) g_Memory.Free(e.pImage, kTextTag);
    e.pTexture = nullptr;
    e.pImage = nullptr;
    e.dwImageSize = 0;
    e.text[0] = '\0';
    e.bUsed = 0;
}

uint16_t ToArgb4444(uint32_t pixel)
{
    // Black is the bitmap's background and becomes transparent; other pixels turn opaque and keep
    // the top four bits of each channel. The shadow's 0x000064 becomes 0xF006.
    if (!(pixel & 0xFFFFFF)) return 0;
    const uint32_t r = pixel >> 16 & 0xFF, g = pixel >> 8 & 0xFF, b = pixel & 0xFF;
    return uint16_t(0xF000 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4));
}

}  // namespace

int TextCreateFonts(const char* preferredFace)
{
    TextReleaseFonts();
    int made = 1;
    for (int type = 0; type < FONT_TYPE_NUM; ++type) {
        for (int i = 0; i < FONT_SIZE_NUM; ++i) {
            // The size-20 fonts are of variable pitch, the small ones fixed.
            PlatFont*& font = g_pFont[type * FONT_SIZE_NUM + i];
            font = PlatFontCreate(type == 1 ? preferredFace : kNormalFace, TEXT_FONT_SIZES[i], i != 0);
            if (!font) made = 0;
        }
    }
    return made;
}

void TextReleaseFonts()
{
    for (PlatFont*& font : g_pFont) {
        PlatFontDestroy(font);
        font = nullptr;
    }
}

int CreateDibForDrawText()
{
    try {
        g_TextBitmap.assign(size_t(PLAT_DISPLAY_WIDTH) * PLAT_DISPLAY_HEIGHT, 0);
        CreateFontFWidth();
        return 1;
    } catch (const std::bad_alloc&) {
        ReportFailure("CreateDibForDrawText", "!CreateDIBSection");
        return 0;
    }
}

void CreateFontFWidth()
{
    // The average is taken over 160 hex digits: a measured 1600 pixels gives 10.0.
    char sample[161];
    for (int i = 0; i < 10; ++i) memcpy(sample + 16 * i, "0123456789ABCDEF", 16);
    sample[160] = '\0';
    g_vFontFWidth.clear();
    try {
        for (PlatFont* font : g_pFont) {
            int w = 0;
            if (!PlatFontMeasure(font, sample, 160, &w, nullptr)) ORV_THROW("!GetTextExtentPoint32");
            // The row number modulo 3 gives the size, since the fonts are stored by type and then
            // by size.
            g_vFontFWidth.push_back({TEXT_FONT_SIZES[g_vFontFWidth.size() % FONT_SIZE_NUM], w / 160.0, font});
        }
    } catch (const char* text) {
        ReportFailure("CreateFontFWidth", text);
    }
}

double GetFontFWidth(int fontSize, int fontType)
{
    // Sizes other than 12 and 15 are read as 20, and a missing small font falls back to 20 too.
    // 0.0 means no width at all, so a caller must not divide by it unchecked.
    int row = fontSize == 15 || fontSize == 12 ? FontRow(fontSize, fontType) : -1;
    if (row < 0) row = FontRow(20, fontType);
    return row < 0 ? 0.0 : g_vFontFWidth[size_t(row)].fWidth;
}

int GetStrDspWidthByFont(const char* text, int fontSize, int fontType)
{
    try {
        // Unlike GetFontFWidth this maps no sizes: a fontSize of 0 has no row and answers -1.
        const int row = FontRow(fontSize, fontType);
        if (row < 0 || !g_vFontFWidth[size_t(row)].hFont) ORV_THROW("!hFont");
        int w = 0;
        if (!PlatFontMeasure(g_vFontFWidth[size_t(row)].hFont, text, text ? strlen(text) : 0, &w, nullptr)) {
            ORV_THROW("!GetTextExtentPoint32");
        }
        return w;
    } catch (const char* failure) {
        DebugOutput("GetStrDspWidthByFont");
        DebugOutput(failure);
        DebugOutput("\n");
        return -1;
    }
}

CTextTexture* GetDrawTextTexture(TEXTDRAW* text)
{
    if (!text) return nullptr;
    for (TEXTCACHEENTRY& e : g_vTextCache) {
        if (e.pTexture && e.fontSize == text->fontSize && e.color == text->color && e.fontType == text->fontType &&
            strncmp(e.text, text->text, sizeof e.text) == 0) {
            // The mark keeps the entry through the next TextCachePurge.
            e.bUsed = 1;
            return e.pTexture;
        }
    }
    if (text->text[0] == '\0') return nullptr;
    return MakeDrawTextTexture(text);
}

CTextTexture* MakeDrawTextTexture(TEXTDRAW* text)
{
    try {
        TEXTCACHEENTRY* entry = nullptr;
        for (TEXTCACHEENTRY& e : g_vTextCache) {
            if (!e.pTexture) {
                entry = &e;
                break;
            }
        }
        // Growing the vector can move its entries, so no pointer to one may be held across this
        // call; the textures themselves stay put.
        if (!entry) entry = &g_vTextCache.emplace_back(TEXTCACHEENTRY{});
        if (g_TextBitmap.empty()) ORV_THROW("!g_hDcForDrawText");

        // Written back into the caller's record, so that its next lookup compares 20 with the
        // cached 20 and hits.
        if (text->fontSize != 12 && text->fontSize != 15) text->fontSize = 20;
        const int type = text->fontType == 1 ? 1 : 0;
        const int row = text->fontSize == 20 ? 0 : text->fontSize == 15 ? 1 : 2;
        PlatFont* font = g_pFont[type * FONT_SIZE_NUM + row];
        const int height = text->fontSize;

        // The shadow's opaque background covers the rest of the text's area.
        memset(g_TextBitmap.data(), 0, PLAT_DISPLAY_WIDTH * sizeof(uint32_t));
        // The shadow is drawn from (1, 1), so row 0 and column 0 are what its background misses;
        // uncleared, they would show pixels of the previous text.
        for (int y = 1; y < height; ++y) g_TextBitmap[size_t(y) * PLAT_DISPLAY_WIDTH] = 0;

        const size_t len = strnlen(text->text, sizeof entry->text - 1);
        memcpy(entry->text, text->text, len);
        entry->text[len] = '\0';
        entry->fontSize = text->fontSize;
        entry->color = text->color;
        entry->fontType = text->fontType;
        entry->pTexture = new CTextTexture;

        if (len == 0) ORV_THROW("!len");
        const PlatBitmap32 bitmap = {g_TextBitmap.data(), PLAT_DISPLAY_WIDTH, PLAT_DISPLAY_HEIGHT};
        if (!PlatFontDraw(font, text->text, len, 1, 1, kShadowColor, true, 0, bitmap)) ORV_THROW("!TextOut shadow");
        if (!PlatFontDraw(font, text->text, len, 0, 0, text->color, false, 0, bitmap)) ORV_THROW("!TextOut");
        int width = 0;
        if (!PlatFontMeasure(font, text->text, len, &width, nullptr)) ORV_THROW("!GetTextExtentPoint32");
        width = std::min(width, PLAT_DISPLAY_WIDTH);

        // A width of 300 gives (300 + 127) / 128 = 3 strips of 128, 128 and 44 pixels. At height
        // 20 the pixels take 300 * 20 * 2 = 12000 bytes after the header and three strip entries.
        const uint32_t strips = (uint32_t(width) + kTextStrip - 1) / kTextStrip;
        const uint32_t offset = PACKIMG_HEADER_SIZE + PACKIMG_ENTRY_SIZE * strips;
        const uint32_t size = offset + uint32_t(width) * uint32_t(height) * 2;
        uint8_t* image = static_cast<uint8_t*>(g_Memory.AllocBack(size, kTextTag));
        if (!image) ORV_THROW("alloc error");
        memset(image, 0, size);
        entry->pImage = image;
        entry->dwImageSize = size;
        LePut32(image, offset);
        LePut16(image + 4, uint16_t(width));
        LePut16(image + 6, uint16_t(height));
        LePut16(image + 8, 1);
        LePut16(image + 10, uint16_t(kTextStrip));
        uint8_t* out = image + offset;
        // Strips are stored one after another, each from top to bottom, so out simply runs on.
        // Both length fields hold the same byte count, 1760 for the last strip of the example.
        for (uint32_t s = 0; s < strips; ++s) {
            const uint32_t left = s * kTextStrip;
            const uint32_t w = std::min(kTextStrip, uint32_t(width) - left);
            LePut32(image + PACKIMG_HEADER_SIZE + PACKIMG_ENTRY_SIZE * s, w * uint32_t(height) * 2);
            LePut32(image + PACKIMG_HEADER_SIZE + PACKIMG_ENTRY_SIZE * s + 4, w * uint32_t(height) * 2);
            for (int y = 0; y < height; ++y) {
                const uint32_t* src = g_TextBitmap.data() + size_t(y) * PLAT_DISPLAY_WIDTH + left;
                for (uint32_t x = 0; x < w; ++x, out += 2) LePut16(out, ToArgb4444(src[x]));
            }
        }
        entry->pTexture->Create(image, size);
        entry->bUsed = 1;
        return entry->pTexture;
    } catch (const char* failure) {
        ReportFailure("MakeDrawTextTexture", failure);
        return nullptr;
    }
}

void TextCacheClearMarks()
{
    for (TEXTCACHEENTRY& e : g_vTextCache) e.bUsed = 0;
}

void TextCachePurge()
{
    for (TEXTCACHEENTRY& e : g_vTextCache) {
        if (e.pTexture && !e.bUsed) FreeEntry(e);
    }
}

void ReleaseDibForDrawText()
{
    for (TEXTCACHEENTRY& e : g_vTextCache) FreeEntry(e);
    g_vTextCache.clear();
    g_vFontFWidth.clear();
    // The swap gives the memory back, which clear alone would not. MakeDrawTextTexture fails on
    // the empty bitmap until CreateDibForDrawText runs again.
    std::vector<uint32_t>().swap(g_TextBitmap);
}

int TextCacheGetCount()
{
    int n = 0;
    for (const TEXTCACHEENTRY& e : g_vTextCache) n += e.pTexture != nullptr;
    return n;
}
