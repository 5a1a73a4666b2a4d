// Text rendering: a text record's string is drawn once into the 800 by 600
// text bitmap with a dark-blue shadow, turned into a text texture and kept in
// the text cache for as long as some record asks for it in every frame.
// Also the string widths that word wrapping and the caret need.
// Main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "plat_font.h"

struct TEXTDRAW;
class CTextTexture;

constexpr int FONT_TYPE_NUM = 2;
constexpr int FONT_SIZE_NUM = 3;
// The sizes of each type's fonts, in the order of their rows.
constexpr int TEXT_FONT_SIZES[FONT_SIZE_NUM] = {20, 15, 12};

// The six program-wide fonts: type 0 sizes 20, 15, 12, then type 1; made and
// freed by the program-wide resources.
extern PlatFont* g_pFont[FONT_TYPE_NUM * FONT_SIZE_NUM];
// Makes the six fonts, type 1 in the preferred face. Answers 1 when all were made.
int TextCreateFonts(const char* preferredFace);
void TextReleaseFonts();

struct FONTFWIDTH {
    int32_t fontSize;
    double fWidth;  // average character width
    PlatFont* hFont;
};
extern std::vector<FONTFWIDTH> g_vFontFWidth;

struct TEXTCACHEENTRY {
    CTextTexture* pTexture;  // null while the entry is free
    void* pImage;            // g_Memory, "TREM"
    uint32_t dwImageSize;
    char text[256];
    int32_t fontSize;
    int32_t fontType;
    uint32_t color;
    int32_t bUsed;  // asked for this frame
};
extern std::vector<TEXTCACHEENTRY> g_vTextCache;

int CreateDibForDrawText();
void CreateFontFWidth();
double GetFontFWidth(int fontSize, int fontType);
// Width in pixels of a zero-terminated Shift-JIS string, or -1.
int GetStrDspWidthByFont(const char* text, int fontSize, int fontType);
CTextTexture* GetDrawTextTexture(TEXTDRAW* text);
CTextTexture* MakeDrawTextTexture(TEXTDRAW* text);
void TextCacheClearMarks();
void TextCachePurge();
void ReleaseDibForDrawText();
// The cache entries that hold a texture.
int TextCacheGetCount();
