/*
 * Checks, decodes and builds tiled picture blocks. ParseLayout validates the header and entry
 * table and fills a PackImageInfo with pointers into the caller's block, so the block must outlive
 * it. The decoder then takes the entries one by one, all colour tiles before all alpha tiles, and
 * copies each into the full picture. The encoders write the header with an empty entry table,
 * append the tiles in the same order and fill in their sizes. PackImageTileRect gives both
 * directions the same tile geometry.
 */
#include "packImage.h"

#include <cstring>
#include <memory>

#include "leBytes.h"

namespace {

const uint32_t kTextTileSize = 128;

// Only the size in each table row is read; entries lie back to back from dataOffset, so positions
// come from adding up the sizes. After an answer of 0 info may be partly filled and must not be
// used.
int ParseLayout(const void* block, size_t size, PackImageInfo& info, bool text)
{
    info = PackImageInfo();
    if (!block || size < PACKIMG_HEADER_SIZE) return 0;
    const uint8_t* p = static_cast<const uint8_t*>(block);
    const uint32_t dataOffset = LeGet32(p);
    const uint32_t width = LeGet16(p + 4);
    const uint32_t height = LeGet16(p + 6);
    const uint32_t planes = LeGet16(p + 8);
    const uint32_t tileSize = LeGet16(p + 10);
    if (tileSize == 0 || tileSize > PACKIMG_MAX_TILE) return 0;
    if (planes != 1 && (text || planes != 2)) return 0;
    // Rounded up so that a partial tile counts: width 300 with tiles of 128 gives 3 columns, the
    // last 44 pixels wide.
    const uint32_t columns = (width + tileSize - 1) / tileSize;
    const uint32_t rows = (height + tileSize - 1) / tileSize;
    // Counted in 64 bits: 65,535 x 65,535 tiles of one pixel in two planes exceed 32 bits.
    const uint64_t entries = static_cast<uint64_t>(columns) * rows * planes;
    const uint64_t tableEnd = PACKIMG_HEADER_SIZE + PACKIMG_ENTRY_SIZE * entries;
    const uint64_t headEnd = tableEnd + (text ? 0 : PACKIMG_PALETTE_SIZE);
    // Checked before the vectors are sized, so the entry count is bounded by the real block. A gap
    // between the head and the data is allowed.
    if (headEnd > size || dataOffset < headEnd || dataOffset > size) return 0;

    info.width = width;
    info.height = height;
    info.planes = planes;
    info.tileSize = tileSize;
    info.columns = columns;
    info.rows = rows;
    info.count = columns * rows;
    info.pPalette = text ? nullptr : p + tableEnd;
    info.entryData.resize(entries);
    info.entrySize.resize(entries);
    // pos never passes size, because each entry is checked before it is added.
    uint64_t pos = dataOffset;
    for (uint32_t e = 0; e < entries; e++) {
        const uint32_t entrySize = LeGet32(p + PACKIMG_HEADER_SIZE + PACKIMG_ENTRY_SIZE * e + 4);
        if (pos + entrySize > size) return 0;
        if (text) {
            uint32_t x, y, w, h;
            // Needs the size, tile and column fields of info, which is why they are filled before
            // this loop.
            PackImageTileRect(info, e, x, y, w, h);
            // Text tiles are raw with two bytes a pixel, so a full 128 x 128 tile must be exactly
            // 32,768 bytes.
            if (entrySize != 2 * w * h) return 0;
        }
        info.entryData[e] = p + pos;
        info.entrySize[e] = entrySize;
        pos += entrySize;
    }
    return 1;
}

// The data offset already counts the palette, so a caller that passes true must append the palette
// right after this call. Three entries with a palette give 16 + 24 + 1024 = 1064.
void PutHeader(std::vector<uint8_t>& out, uint32_t width, uint32_t height, uint32_t planes, uint32_t tileSize,
               uint32_t entries, bool palette)
{
    const uint32_t dataOffset = PACKIMG_HEADER_SIZE + PACKIMG_ENTRY_SIZE * entries + (palette ? PACKIMG_PALETTE_SIZE : 0);
    out.clear();
    out.reserve(dataOffset);
    LeAppend32(out, dataOffset);
    LeAppend16(out, static_cast<uint16_t>(width));
    LeAppend16(out, static_cast<uint16_t>(height));
    LeAppend16(out, static_cast<uint16_t>(planes));
    LeAppend16(out, static_cast<uint16_t>(tileSize));
    // Fills the header up to its 16 bytes: 4 + 4 x 2 + 4.
    LeAppend32(out, 0);
    // The new table rows are zero; the encoders later write each size at byte 4 of its row.
    out.resize(PACKIMG_HEADER_SIZE + PACKIMG_ENTRY_SIZE * entries);
}

}  // namespace

int PackImageParse(const void* block, size_t size, PackImageInfo& info) { return ParseLayout(block, size, info, false); }

int PackImageParseText(const void* block, size_t size, PackImageInfo& info) { return ParseLayout(block, size, info, true); }

// With width 300 and tiles of 128, tile 5 lies in column 2 of row 1, so x is 256, y is 128 and w
// is 44. columns must not be 0; an empty picture has no tiles, so the loops here never call this
// for one.
void PackImageTileRect(const PackImageInfo& info, uint32_t tile, uint32_t& x, uint32_t& y, uint32_t& w, uint32_t& h)
{
    // An alpha entry covers the same place as the colour tile with the same number.
    const uint32_t i = tile < info.count ? tile : tile - info.count;
    x = i % info.columns * info.tileSize;
    y = i / info.columns * info.tileSize;
    w = info.width - x < info.tileSize ? info.width - x : info.tileSize;
    h = info.height - y < info.tileSize ? info.height - y : info.tileSize;
}

int PackImageDecodeTile(const PackImageInfo& info, CDictDecoder& decoder, uint32_t entry, uint8_t* plane,
                        uint32_t planeSize)
{
    if (entry >= info.entryData.size()) return 0;
    uint32_t x, y, w, h;
    PackImageTileRect(info, entry, x, y, w, h);
    const uint32_t need = w * h;
    if (need > planeSize) return 0;
    if (!decoder.Decode(info.entryData[entry], info.entrySize[entry], plane, need)) return 0;
    // A stream that decodes to fewer bytes is refused, as the rest of the plane would hold old
    // data.
    return decoder.GetDecodedSize() == need;
}

// The picture is filled as the tiles decode, so after an answer of 0 it may hold only some of
// them.
int PackImageDecode(const void* block, size_t size, PackPicture& picture, CDictDecoder& decoder)
{
    PackImageInfo info;
    if (!PackImageParse(block, size, info)) return 0;
    picture.width = info.width;
    picture.height = info.height;
    memcpy(picture.palette, info.pPalette, PACKIMG_PALETTE_SIZE);
    picture.index.assign(static_cast<size_t>(info.width) * info.height, 0);
    // One plane leaves alpha empty, which is also how PackImageEncode tells one plane from two.
    picture.alpha.assign(info.planes == 2 ? picture.index.size() : 0, 0);
    // Holds the largest tile the parser lets through, 128 x 128 bytes.
    uint8_t plane[PACKIMG_PLANE_SIZE];
    for (uint32_t e = 0; e < info.count * info.planes; e++) {
        if (!PackImageDecodeTile(info, decoder, e, plane, sizeof plane)) return 0;
        uint32_t x, y, w, h;
        PackImageTileRect(info, e, x, y, w, h);
        std::vector<uint8_t>& dest = e < info.count ? picture.index : picture.alpha;
        // Rows in plane are w bytes apart but picture rows are info.width apart, so each row is
        // copied on its own.
        for (uint32_t row = 0; row < h; row++)
            memcpy(&dest[static_cast<size_t>(y + row) * info.width + x], plane + row * w, w);
    }
    return 1;
}

int PackImageEncode(const PackPicture& picture, uint32_t tileSize, std::vector<uint8_t>& out)
{
    const size_t pixels = static_cast<size_t>(picture.width) * picture.height;
    // The header stores both sides in 16 bits, so larger ones would be cut off.
    if (picture.width > 0xFFFF || picture.height > 0xFFFF || tileSize == 0 || tileSize > PACKIMG_MAX_TILE) return 0;
    // The row copies below index the planes without further checks and rely on these sizes.
    if (picture.index.size() != pixels || (!picture.alpha.empty() && picture.alpha.size() != pixels)) return 0;
    const uint32_t planes = picture.alpha.empty() ? 1 : 2;
    // Filled only as far as PackImageTileRect needs it.
    PackImageInfo info;
    info.width = picture.width;
    info.height = picture.height;
    info.tileSize = tileSize;
    info.columns = (picture.width + tileSize - 1) / tileSize;
    info.rows = (picture.height + tileSize - 1) / tileSize;
    info.count = info.columns * info.rows;
    const uint32_t entries = info.count * planes;
    PutHeader(out, picture.width, picture.height, planes, tileSize, entries, true);
    out.insert(out.end(), picture.palette, picture.palette + PACKIMG_PALETTE_SIZE);

    // The coder's tables are too large for the stack.
    const auto encoder = std::make_unique<CDictEncoder>();
    std::vector<uint8_t> tile;
    std::vector<uint8_t> stream;
    for (uint32_t e = 0; e < entries; e++) {
        uint32_t x, y, w, h;
        PackImageTileRect(info, e, x, y, w, h);
        const std::vector<uint8_t>& src = e < info.count ? picture.index : picture.alpha;
        tile.clear();
        for (uint32_t row = 0; row < h; row++) {
            const uint8_t* line = &src[static_cast<size_t>(y + row) * picture.width + x];
            tile.insert(tile.end(), line, line + w);
        }
        encoder->Encode(tile.data(), tile.size(), stream);
        // Reached by index, because appending to out may move its memory. ParseLayout finds the
        // following entries through this size, so it must match the appended stream exactly.
        LePut32(&out[PACKIMG_HEADER_SIZE + PACKIMG_ENTRY_SIZE * e + 4], static_cast<uint32_t>(stream.size()));
        out.insert(out.end(), stream.begin(), stream.end());
    }
    return 1;
}

int PackImageEncodeText(uint32_t width, uint32_t height, const uint16_t* pixels, std::vector<uint8_t>& out)
{
    if (width > 0xFFFF || height > 0xFFFF) return 0;
    PackImageInfo info;
    info.width = width;
    info.height = height;
    info.tileSize = kTextTileSize;
    info.columns = (width + kTextTileSize - 1) / kTextTileSize;
    info.rows = (height + kTextTileSize - 1) / kTextTileSize;
    info.count = info.columns * info.rows;
    PutHeader(out, width, height, 1, kTextTileSize, info.count, false);
    for (uint32_t t = 0; t < info.count; t++) {
        uint32_t x, y, w, h;
        PackImageTileRect(info, t, x, y, w, h);
        // The size is known before the pixels are written, and is the very value ParseLayout
        // demands of a text tile.
        LePut32(&out[PACKIMG_HEADER_SIZE + PACKIMG_ENTRY_SIZE * t + 4], 2 * w * h);
        for (uint32_t row = 0; row < h; row++)
            for (uint32_t col = 0; col < w; col++)
                LeAppend16(out, pixels[static_cast<size_t>(y + row) * width + x + col]);
    }
    return 1;
}
