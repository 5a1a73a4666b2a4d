#include <gtest/gtest.h>

#include <cstring>

#include "plat_font.h"

// The configuration read on its own thread serves the fonts, and a shutdown
// while it is still being read waits for it.
TEST(PlatFontTest, PreparedConfigurationServesTheFontsAndShutdownWaitsForIt)
{
    PlatFontPrepare();
    PlatFontShutdown();
    for (int round = 0; round < 2; ++round) {
        PlatFontPrepare();
        PlatFontPrepare();
        PlatFont* font = PlatFontCreate("ＭＳ ゴシック", 15, true);
        ASSERT_NE(font, nullptr);
        int width = 0;
        EXPECT_TRUE(PlatFontMeasure(font, "Aあ", strlen("Aあ"), &width, nullptr));
        EXPECT_EQ(width, 8 + 16);
        PlatFontDestroy(font);
        PlatFontShutdown();
    }
}
