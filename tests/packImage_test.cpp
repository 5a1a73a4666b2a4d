/*
 * Tests the picture block format in memory: pictures are encoded into tiles, parsed into a
 * PackImageInfo and decoded again. Parsing checks the whole layout first, and decoding a single
 * tile then works from the parsed info, whose pointers lead into the block; the block therefore
 * has to outlive it. The rejection tests change one thing at a time in a good picture or block.
 * Text images use the same tile grid but hold 16-bit pixels and no palette.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "leBytes.h"
#include "packImage.h"

namespace {

// The same seed gives the same picture on each run, as mt19937 is fixed by the standard. Indices
// run from 0 to 11: a pattern of 11 values, raised by one at about every fiftieth pixel to break
// up repeats. With alpha, every seventh pixel is transparent and the rest are opaque.
PackPicture MakePicture(uint32_t width, uint32_t height, bool alpha, uint32_t seed)
{
    std::mt19937 rng(seed);
    PackPicture p;
    p.width = width;
    p.height = height;
    for (uint32_t i = 0; i < PACKIMG_PALETTE_SIZE; i++) p.palette[i] = static_cast<uint8_t>(rng());
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++) p.index.push_back(static_cast<uint8_t>((x / 5 + y / 3) % 11 + (rng() % 50 == 0)));
    if (alpha)
        for (uint32_t i = 0; i < width * height; i++) p.alpha.push_back(static_cast<uint8_t>(i % 7 == 0 ? 0 : 255));
    return p;
}

class PackImageTest : public testing::Test {
protected:
    std::unique_ptr<CDictDecoder> decoder = std::make_unique<CDictDecoder>();
};

TEST_F(PackImageTest, TileGridCutsTheLastColumnAndRow)
{
    std::vector<uint8_t> block;
    ASSERT_EQ(PackImageEncode(MakePicture(300, 200, false, 1), 128, block), 1);
    PackImageInfo info;
    ASSERT_EQ(PackImageParse(block.data(), block.size(), info), 1);
    EXPECT_EQ(info.columns, 3u);
    EXPECT_EQ(info.rows, 2u);
    EXPECT_EQ(info.count, 6u);
    // Tiles are numbered row by row. The last column keeps 300 - 2 x 128 = 44 pixels and the last
    // row 200 - 128 = 72, so tile 5 is cut on both sides.
    const struct {
        uint32_t tile, x, y, w, h;
    } cases[] = {{0, 0, 0, 128, 128}, {2, 256, 0, 44, 128}, {3, 0, 128, 128, 72}, {5, 256, 128, 44, 72}};
    for (const auto& c : cases) {
        uint32_t x, y, w, h;
        PackImageTileRect(info, c.tile, x, y, w, h);
        EXPECT_EQ(x, c.x) << c.tile;
        EXPECT_EQ(y, c.y) << c.tile;
        EXPECT_EQ(w, c.w) << c.tile;
        EXPECT_EQ(h, c.h) << c.tile;
    }
}

TEST_F(PackImageTest, RoundTripsPicturesWithAndWithoutAlpha)
{
    // The sizes sit on the edges of the grid: one pixel in a large tile, 129 wide for a second
    // tile of one column, 128 x 128 for exactly one tile, and a tile size of 1, which gives 5 x 9
    // = 45 tiles.
    const struct {
        uint32_t width, height, tile;
        bool alpha;
    } cases[] = {{1, 1, 128, false}, {300, 200, 128, true}, {129, 3, 128, false}, {37, 41, 8, true}, {5, 9, 1, true},
                 {128, 128, 128, true}};
    for (const auto& c : cases) {
        const PackPicture in = MakePicture(c.width, c.height, c.alpha, c.width);
        std::vector<uint8_t> block;
        ASSERT_EQ(PackImageEncode(in, c.tile, block), 1);
        PackImageInfo info;
        ASSERT_EQ(PackImageParse(block.data(), block.size(), info), 1);
        EXPECT_EQ(info.planes, c.alpha ? 2u : 1u);
        EXPECT_EQ(info.tileSize, c.tile);
        // The table has one entry per tile and plane, and the palette follows it directly. 300 x
        // 200 with alpha has 6 x 2 = 12 entries.
        EXPECT_EQ(info.pPalette, block.data() + PACKIMG_HEADER_SIZE + PACKIMG_ENTRY_SIZE * info.count * info.planes);
        PackPicture out;
        ASSERT_EQ(PackImageDecode(block.data(), block.size(), out, *decoder), 1) << c.width << "x" << c.height;
        EXPECT_EQ(out.width, c.width);
        EXPECT_EQ(out.height, c.height);
        EXPECT_TRUE(out.index == in.index);
        EXPECT_TRUE(out.alpha == in.alpha);
        EXPECT_EQ(memcmp(out.palette, in.palette, PACKIMG_PALETTE_SIZE), 0);
    }
}

TEST_F(PackImageTest, RejectsPicturesTheLayoutCannotHold)
{
    PackPicture wrongPlane = MakePicture(10, 10, true, 2);
    // Leaves 99 alpha values for 100 pixels; the plane must match the picture exactly.
    wrongPlane.alpha.pop_back();
    std::vector<uint8_t> block;
    // Tile sizes from 1 to 128 are valid, so these two lie just outside the range.
    EXPECT_EQ(PackImageEncode(MakePicture(4, 4, false, 2), 0, block), 0);
    EXPECT_EQ(PackImageEncode(MakePicture(4, 4, false, 2), 129, block), 0);
    EXPECT_EQ(PackImageEncode(wrongPlane, 8, block), 0);
    PackPicture wide;
    wide.width = 65536;
    // Height 0 makes the pixel count 0, which agrees with the empty index plane, so the plane size
    // is not what is wrong here.
    wide.height = 0;
    EXPECT_EQ(PackImageEncode(wide, 8, block), 0);
}

TEST_F(PackImageTest, ParseChecksEverySizeAndOffset)
{
    std::vector<uint8_t> good;
    ASSERT_EQ(PackImageEncode(MakePicture(40, 30, true, 3), 16, good), 1);
    PackImageInfo info;
    // Each shorter length must fail, down to 0, so not one byte at the end of a block is optional.
    for (size_t cut = 0; cut < good.size(); cut++) EXPECT_EQ(PackImageParse(good.data(), cut, info), 0) << cut;

    // Returns a copy with one little-endian field overwritten, so good stays intact for the next
    // case.
    auto with = [&](size_t offset, uint32_t value, int bytes) {
        std::vector<uint8_t> b = good;
        if (bytes == 2) LePut16(&b[offset], static_cast<uint16_t>(value));
        else LePut32(&b[offset], value);
        return b;
    };
    // Read from the block itself, so that one less is the nearest wrong value. In the last case
    // below the width grows from 40 to 400, which needs 25 x 2 tiles where the table has 3 x 2.
    const uint32_t dataOffset = LeGet32(good.data());
    const struct {
        const char* what;
        std::vector<uint8_t> block;
    } cases[] = {
        {"tile size 0", with(10, 0, 2)},
        {"tile size 129", with(10, 129, 2)},
        {"three planes", with(8, 3, 2)},
        {"data offset inside the palette", with(0, dataOffset - 1, 4)},
        {"data offset past the end", with(0, static_cast<uint32_t>(good.size()) + 1, 4)},
        {"entry larger than the block", with(20, 0xFFFFFFFF, 4)},
        {"larger picture than its table", with(4, 400, 2)},
    };
    for (const auto& c : cases) EXPECT_EQ(PackImageParse(c.block.data(), c.block.size(), info), 0) << c.what;
}

TEST_F(PackImageTest, DecodeTileNeedsTheWholeTile)
{
    std::vector<uint8_t> block;
    ASSERT_EQ(PackImageEncode(MakePicture(20, 20, false, 4), 20, block), 1);
    PackImageInfo info;
    ASSERT_EQ(PackImageParse(block.data(), block.size(), info), 1);
    uint8_t plane[PACKIMG_PLANE_SIZE];
    EXPECT_EQ(PackImageDecodeTile(info, *decoder, 0, plane, sizeof plane), 1);
    // The tile is 20 x 20 = 400 bytes, so a buffer of 399 is refused rather than partly filled. It
    // is also the picture's one tile, so number 1 does not exist.
    EXPECT_EQ(PackImageDecodeTile(info, *decoder, 0, plane, 399), 0);
    EXPECT_EQ(PackImageDecodeTile(info, *decoder, 1, plane, sizeof plane), 0);
    // A stream one code short decodes to less than the tile.
    info.entrySize[0] = 1;
    EXPECT_EQ(PackImageDecodeTile(info, *decoder, 0, plane, sizeof plane), 0);
}

TEST_F(PackImageTest, TextImagesHoldRawTiles)
{
    std::vector<uint16_t> pixels(130 * 5);
    // Each pixel carries its own position, so a value read back shows where it came from.
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = static_cast<uint16_t>(0xF000 | i);
    std::vector<uint8_t> block;
    ASSERT_EQ(PackImageEncodeText(130, 5, pixels.data(), block), 1);
    PackImageInfo info;
    ASSERT_EQ(PackImageParseText(block.data(), block.size(), info), 1);
    EXPECT_EQ(info.pPalette, nullptr);
    EXPECT_EQ(info.count, 2u);
    // The second tile is 2 pixels wide and 5 high, at 2 bytes each. Its rows lie close together:
    // the second row starts after 4 bytes and holds pixel 130 + 128 = 258 of the picture.
    ASSERT_EQ(info.entrySize[1], 2u * 2 * 5);
    EXPECT_EQ(LeGet16(info.entryData[1]), pixels[128]);
    EXPECT_EQ(LeGet16(info.entryData[1] + 2 * 2), pixels[130 + 128]);
    // A palette picture is no text image, and a short text tile is refused.
    EXPECT_EQ(PackImageParse(block.data(), block.size(), info), 0);
    // Sets the size of the first tile to 1278 bytes where 128 x 5 pixels need 1280.
    LePut32(&block[PACKIMG_HEADER_SIZE + 4], 2 * 128 * 5 - 2);
    EXPECT_EQ(PackImageParseText(block.data(), block.size(), info), 0);
}

}  // namespace
