// The pack image layout, the picture format of image pack entries and card
// pictures: a palette picture with an optional alpha plane, cut into square
// tiles that are each compressed with the dictionary coder. A text image uses
// the same header and entry table with raw 16-bit tiles and no palette.
// All numbers are little-endian.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "dictCoder.h"

constexpr uint32_t PACKIMG_HEADER_SIZE = 16;
constexpr uint32_t PACKIMG_ENTRY_SIZE = 8;
constexpr uint32_t PACKIMG_PALETTE_SIZE = 1024;
// One decoded tile must fit a texture's 16,384-byte decode plane.
constexpr uint32_t PACKIMG_PLANE_SIZE = 16384;
constexpr uint32_t PACKIMG_MAX_TILE = 128;

// A checked view of one image block: every entry lies inside the block.
struct PackImageInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t planes = 0;  // 1 colour indices, 2 colour indices and alpha
    uint32_t tileSize = 0;
    uint32_t columns = 0;
    uint32_t rows = 0;
    uint32_t count = 0;                 // tiles per plane
    const uint8_t* pPalette = nullptr;  // 256 entries of blue, green, red, unused; null in a text image
    // Entry e (tile e of the colour plane, or tile e - count of the alpha plane).
    std::vector<const uint8_t*> entryData;
    std::vector<uint32_t> entrySize;
};

// Answers 1 when the block holds a well-formed palette picture.
int PackImageParse(const void* block, size_t size, PackImageInfo& info);
// Answers 1 when the block holds a well-formed text image (every entry exactly
// its tile's A4R4G4B4 pixels).
int PackImageParseText(const void* block, size_t size, PackImageInfo& info);

// tile: an entry number below count x planes. Tile i lies at column i mod columns and row i / columns; the last column and
// row are cut to the picture.
void PackImageTileRect(const PackImageInfo& info, uint32_t tile, uint32_t& x, uint32_t& y, uint32_t& w, uint32_t& h);

// Decodes entry e into plane (w x h bytes of its tile, row after row). Answers
// 1 only when the entry decodes to exactly that many bytes.
int PackImageDecodeTile(const PackImageInfo& info, CDictDecoder& decoder, uint32_t entry, uint8_t* plane,
                        uint32_t planeSize);

// A whole picture in plain memory, for the data tool and tests.
struct PackPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t palette[PACKIMG_PALETTE_SIZE] = {};
    std::vector<uint8_t> index;  // width x height colour indices
    std::vector<uint8_t> alpha;  // width x height alpha values, or empty for one plane
};

int PackImageDecode(const void* block, size_t size, PackPicture& picture, CDictDecoder& decoder);
// Answers 0 for a picture that the layout cannot hold (a side above 65,535, a
// tile size of 0 or above PACKIMG_MAX_TILE, planes of the wrong size).
int PackImageEncode(const PackPicture& picture, uint32_t tileSize, std::vector<uint8_t>& out);
// A text image of width x height A4R4G4B4 pixels, in tiles of 128.
int PackImageEncodeText(uint32_t width, uint32_t height, const uint16_t* pixels, std::vector<uint8_t>& out);
