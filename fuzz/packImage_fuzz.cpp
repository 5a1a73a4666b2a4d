// The pack image layout: any block parsed and decoded as a picture and as a
// text image, and pictures made from the bytes encoded and decoded back.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "packImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const auto decoder = std::make_unique<CDictDecoder>();
    PackPicture picture;
    // The result is ignored: arbitrary bytes may be refused, as long as the call returns.
    PackImageDecode(data, size, picture, *decoder);
    PackImageInfo info;
    if (PackImageParseText(data, size, info)) {
        for (uint32_t e = 0; e < info.count; e++) {
            uint32_t x, y, w, h;
            PackImageTileRect(info, e, x, y, w, h);
            // Each tile must lie inside the picture, and its packed bytes inside the block.
            if (x + w > info.width || y + h > info.height || info.entryData[e] + info.entrySize[e] > data + size) abort();
        }
    }

    if (size < 4) return 0;
    PackPicture in;
    // Sides run from 0 to 39, so empty pictures are encoded too.
    in.width = data[0] % 40;
    in.height = data[1] % 40;
    const uint32_t tile = 1 + data[2] % PACKIMG_MAX_TILE;
    const bool alpha = data[3] & 1;
    const size_t pixels = static_cast<size_t>(in.width) * in.height;
    const uint8_t* source = data + 4;
    const size_t sourceSize = size - 4;
    // The source bytes repeat until the picture is full: with 3 bytes, pixel 4 takes byte 1. With
    // no source bytes the picture is all zero.
    for (size_t i = 0; i < pixels; i++) in.index.push_back(sourceSize ? source[i % sourceSize] : 0);
    if (alpha)
        for (size_t i = 0; i < pixels; i++) in.alpha.push_back(static_cast<uint8_t>(in.index[i] * 7));
    std::vector<uint8_t> block;
    if (!PackImageEncode(in, tile, block)) abort();
    PackPicture out;
    if (!PackImageDecode(block.data(), block.size(), out, *decoder)) abort();
    if (out.index != in.index || out.alpha != in.alpha) abort();
    return 0;
}
