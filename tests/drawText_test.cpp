/*
 * Checks text drawing from three sides: the width a string is given, the pixels it leaves on the
 * screen, and the textures kept for it between frames. Text builds a record, the draw list takes a
 * pointer to it, and drawing makes or finds the texture that belongs to its contents. A texture
 * stays only while its text is drawn again in the next frame, so the cache counts depend on
 * exactly which records a frame pushes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "display_fixture.h"
#include "drawList.h"
#include "memory.h"
#include "drawText.h"
#include "texture.h"

namespace {

TEXTDRAW Text(const char* s, int x, int y, COLORREF colour, int size, int type)
{
    TEXTDRAW t = {};
    t.x = x;
    t.y = y;
    t.priority = DRAWLIST_DEFAULT_PRIORITY;
    t.color = colour;
    snprintf(t.text, sizeof t.text, "%s", s);
    t.fontSize = size;
    t.fontType = type;
    return t;
}

}  // namespace

class DrawTextTest : public DisplayTest {};

TEST_F(DrawTextTest, ExtentsOfTheFixedAndProportionalFaces)
{
    // A single-byte character is half a cell wide: 6, 8 or 10 pixels at sizes 12, 15 and 20, so
    // size 15 measures as a 16-pixel cell. The four bytes of the two kanji at 15 give 4 * 8 = 32.
    const struct {
        const char* text;
        int size, type, width;
    } fixed[] = {
        {"ABC", 12, 0, 18},
        {"ABC", 15, 0, 24},
        {"ABC", 20, 0, 30},  // the normal face's own advances are half a cell too
        {"iii", 12, 1, 18},
        {"MMM", 15, 1, 24},
        {"あ", 12, 0, 12},
        {"表示", 15, 0, 32},      // 0x95 0x5C: the trail byte is no backslash
        {"ソ", 12, 1, 12},        // 0x83 0x5C
        {"\xB1\xB2\xB3", 12, 0, 18},  // half-width katakana are single-byte
        {"\xB1\xB2\xB3", 15, 1, 24},
        {"", 20, 1, 0},
    };
    for (const auto& c : fixed) {
        EXPECT_EQ(GetStrDspWidthByFont(c.text, c.size, c.type), c.width) << c.text << " " << c.size << " " << c.type;
    }
    // The second face at 20 is proportional.
    const int narrow = GetStrDspWidthByFont("iiii", 20, 1), wide = GetStrDspWidthByFont("MMMM", 20, 1);
    EXPECT_GT(narrow, 0);
    EXPECT_GT(wide, narrow + 8);
    EXPECT_EQ(GetStrDspWidthByFont("ABC", 18, 0), -1) << "only the three sizes measure";
}

TEST_F(DrawTextTest, AverageWidths)
{
    EXPECT_DOUBLE_EQ(GetFontFWidth(12, 0), 6.0);
    EXPECT_DOUBLE_EQ(GetFontFWidth(15, 1), 8.0);
    EXPECT_DOUBLE_EQ(GetFontFWidth(18, 0), GetFontFWidth(20, 0));
    EXPECT_DOUBLE_EQ(GetFontFWidth(20, 0), 10.0);
}

TEST_F(DrawTextTest, CacheKeepsTextsDrawnEveryFrame)
{
    TEXTDRAW label = Text("HP 12", 10, 10, 0xFFFFFF, 15, 0);
    DrawFrame([&] { DrawListPushText(&label); });
    ASSERT_EQ(TextCacheGetCount(), 1);
    CTextTexture* first = GetDrawTextTexture(&label);
    DrawFrame([&] { DrawListPushText(&label); });
    EXPECT_EQ(TextCacheGetCount(), 1);
    EXPECT_EQ(GetDrawTextTexture(&label), first);

    // Only the colour changes: a second entry, the first freed with that frame.
    label.color = 0x00FFFF;
    // The frame is run by hand here so that the count can be read between drawing and purging. The
    // purge drops what was not drawn since the marks were cleared, which is the entry of the old
    // colour.
    TextCacheClearMarks();
    DrawListClear();
    DrawListPushText(&label);
    DrawListFlush(0);
    EXPECT_EQ(TextCacheGetCount(), 2);
    TextCachePurge();
    EXPECT_EQ(TextCacheGetCount(), 1);

    // A frame without the label frees it.
    DrawFrame([] {});
    EXPECT_EQ(TextCacheGetCount(), 0);
    EXPECT_EQ(g_Memory.Check(), 1);
}

TEST_F(DrawTextTest, OddSizesEmptyAndLongTexts)
{
    TEXTDRAW odd = Text("abc", 0, 0, 0xFFFFFF, 18, 0);
    // The lookup writes to the record it is given: 18 becomes 20, while measuring refuses the same
    // size with -1.
    CTextTexture* tex = GetDrawTextTexture(&odd);
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(odd.fontSize, 20);
    uint32_t w = 0, h = 0;
    tex->GetSize(&w, &h);
    EXPECT_EQ(h, 20u);

    TEXTDRAW empty = Text("", 0, 0, 0xFFFFFF, 12, 0);
    EXPECT_EQ(GetDrawTextTexture(&empty), nullptr);
    EXPECT_EQ(TextCacheGetCount(), 1);

    TEXTDRAW lng = Text(std::string(100, 'W').c_str(), 0, 0, 0xFFFFFF, 20, 0);
    tex = GetDrawTextTexture(&lng);
    ASSERT_NE(tex, nullptr);
    // A letter is 10 pixels wide at this size, so 100 of them would take 1000; 800 is the width of
    // 80.
    tex->GetSize(&w, &h);
    EXPECT_EQ(w, 800u);
    EXPECT_EQ(tex->GetTileCount(), 7u);
}

TEST_F(DrawTextTest, TextHasAnOpaqueDarkBlueShadowAndNoBackground)
{
    // "■" fills most of its cell: the text's colour inside, the shadow one
    // pixel below its edge, nothing around.
    TEXTDRAW box = Text("■", 100, 100, 0xFFFFFF, 20, 0);
    DrawFrame([&] { DrawListPushText(&box); });
    EXPECT_EQ(Pixel(110, 110), 0xFFFFFFFFu);
    // Walks down from inside the box to its last white row; the limit of 125 ends the search if no
    // edge turns up.
    int bottom = 110;
    while (bottom < 125 && Pixel(110, bottom + 1) == 0xFFFFFFFFu) ++bottom;
    EXPECT_EQ(Pixel(110, bottom + 1), 0xFF000066u) << "dark blue, opaque";
    EXPECT_EQ(Pixel(110, bottom + 2), 0xFF000000u);
    EXPECT_EQ(Pixel(99, 99), 0xFF000000u);

    // Black text leaves a hole in its shadow.
    TEXTDRAW black = Text("■", 100, 100, 0x000000, 20, 0);
    // The edge found for the white box is used again below, since black on a black background
    // shows none.
    DrawFrame([&] { DrawListPushText(&black); });
    EXPECT_EQ(Pixel(110, 110), 0xFF000000u);
    EXPECT_EQ(Pixel(110, bottom + 1), 0xFF000066u);
}

TEST_F(DrawTextTest, BothFacesDrawInTheRecordColour)
{
    TEXTDRAW normal = Text("■", 10, 10, 0x0000FF, 12, 0), heavy = Text("■", 10, 40, 0x00FF00, 15, 1);
    DrawFrame([&] {
        DrawListPushText(&normal);
        DrawListPushText(&heavy);
    });
    EXPECT_EQ(Pixel(16, 16), 0xFFFF0000u) << "COLORREF red is the low byte";
    EXPECT_EQ(Pixel(17, 47), 0xFF00FF00u);
    EXPECT_EQ(TextCacheGetCount(), 2);
}
