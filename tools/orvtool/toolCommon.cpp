/*
 * Shared helpers for the command line verbs: they take options out of the argument list, move
 * whole files in and out of memory, and convert pictures between PNG, RGBA and a 256-colour
 * palette form. RGBA with 8 bits a channel is the meeting point, so a PNG on its way to a pack
 * block is decoded to RGBA, reduced to indices plus palette, then encoded. Failures come back as
 * false, mostly without a message, which leaves the wording to the caller. The option helpers
 * erase what they consume, so what remains in the list is the verb's own arguments.
 */
#include "toolCommon.h"

#include <png.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include <libimagequant.h>

#include "dataKey.h"
#include "memory.h"
#include "plat_display.h"
#include "plat_file.h"

namespace {

const uint32_t kToolMemory = 32 * 1024 * 1024;
const uint32_t kTileSize = 128;

}  // namespace

namespace {

// Takes a va_list so that both variadic functions can forward to it; they keep the va_start and
// va_end pair.
void Message(const char* format, va_list args)
{
    fputs("orvtool: ", stderr);
    vfprintf(stderr, format, args);
    fputc('\n', stderr);
}

}  // namespace

int ToolFail(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Message(format, args);
    va_end(args);
    return 1;
}

int ToolUsage(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Message(format, args);
    va_end(args);
    return 2;
}

// False means either absent or lacking its value, and only bad tells them apart. It is set but
// never cleared here, so the caller starts it at false and may share it between several options.
// Only the first occurrence is removed, and the next argument is taken as the value whatever it
// looks like: "--key", "K", "f" leaves just "f".
bool ToolTakeOption(ToolArgs& args, const char* name, std::string& value, bool& bad)
{
    for (size_t i = 0; i < args.size(); i++) {
        if (args[i] != name) continue;
        if (i + 1 >= args.size()) {
            bad = true;
            ToolUsage("%s needs a value", name);
            return false;
        }
        value = args[i + 1];
        args.erase(args.begin() + i, args.begin() + i + 2);
        return true;
    }
    return false;
}

bool ToolTakeSwitch(ToolArgs& args, const char* name)
{
    for (size_t i = 0; i < args.size(); i++) {
        if (args[i] == name) {
            args.erase(args.begin() + i);
            return true;
        }
    }
    return false;
}

bool ToolTakeKey(ToolArgs& args)
{
    std::string key;
    bool bad = false;
    // No "--key" at all counts as success and leaves the data key untouched.
    if (!ToolTakeOption(args, "--key", key, bad)) return !bad;
    if (!DataKeySet(key.c_str())) {
        ToolUsage("the key must be 1 to 63 ASCII letters and digits");
        return false;
    }
    return true;
}

bool ToolParseNumber(const std::string& text, uint32_t max, uint32_t& value)
{
    // Ten digits are enough for any 32-bit number, and the largest such text, 9999999999, fits in
    // v without overflow. Leading zeros count towards the ten. Since max is 32 bits wide, the cast
    // after the range test loses nothing.
    if (text.empty() || text.size() > 10) return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v > max) return false;
    value = static_cast<uint32_t>(v);
    return true;
}

bool ToolReadFile(const std::string& path, std::vector<uint8_t>& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool ToolWriteFile(const std::string& path, const void* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closing flushes the buffer, so a write error that appears only then still reaches the test
    // below; the destructor would drop it.
    out.close();
    return !out.fail();
}

bool ToolOpenProgramFolder(const std::string& dir)
{
    // With an error code, a path that cannot be examined gives false instead of an exception.
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) return false;
    PlatSetProgramFolder(dir.c_str());
    return g_Memory.Create(kToolMemory) != 0;
}

bool ToolIsPng(const std::vector<uint8_t>& bytes)
{
    // The length is tested first because png_sig_cmp reads 8 bytes.
    return bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0;
}

bool ToolReadPng(const std::vector<uint8_t>& bytes, uint32_t& width, uint32_t& height, std::vector<uint8_t>& rgba)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
    // Set between begin and finish, this makes libpng convert grey, palette or 16-bit files to
    // 8-bit RGBA. PNG_IMAGE_SIZE below depends on it too.
    image.format = PNG_FORMAT_RGBA;
    // Oversized pictures are refused before the pixel buffer is allocated. The early return has to
    // free what the begin call set up.
    if (image.width > 0xFFFF || image.height > 0xFFFF) {
        png_image_free(&image);
        return false;
    }
    rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    width = image.width;
    height = image.height;
    return true;
}

bool ToolWritePng(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer this call only works out the size; the second one writes the file into
    // memory. rgba must hold width * height * 4 bytes, which is not checked here.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr)) return false;
    std::vector<uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr)) return false;
    return ToolWriteFile(path, out.data(), size);
}

bool ToolWriteFramePng(const std::string& path)
{
    constexpr uint32_t kWidth = 800, kHeight = 600;
    std::vector<uint32_t> argb;
    if (!PlatDisplayReadPixels(0, 0, int(kWidth), int(kHeight), argb) || argb.size() != size_t(kWidth) * kHeight)
        return false;
    std::vector<uint8_t> rgba(argb.size() * 4);
    for (size_t i = 0; i < argb.size(); ++i) {
        // Red sits in bits 16 to 23, so 0xFF102030 becomes 10 20 30 FF. The top byte is ignored
        // and every pixel written opaque.
        rgba[i * 4 + 0] = uint8_t(argb[i] >> 16);
        rgba[i * 4 + 1] = uint8_t(argb[i] >> 8);
        rgba[i * 4 + 2] = uint8_t(argb[i]);
        rgba[i * 4 + 3] = 0xFF;
    }
    return ToolWritePng(path, kWidth, kHeight, rgba);
}

namespace {

// Entries are stored blue, green, red, zero; ToolPictureToRgba reads them back in that order.
void SetPaletteEntry(PackPicture& picture, uint32_t i, uint8_t r, uint8_t g, uint8_t b)
{
    picture.palette[4 * i] = b;
    picture.palette[4 * i + 1] = g;
    picture.palette[4 * i + 2] = r;
    picture.palette[4 * i + 3] = 0;
}

// The alpha plane holds the transparency, so colours are quantized opaque.
bool Quantize(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba, PackPicture& picture)
{
    // Works on a copy because the caller still needs the real alpha afterwards. libimagequant
    // keeps a pointer to these pixels, so the copy must outlive image.
    std::vector<uint8_t> opaque = rgba;
    for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
    liq_attr* attr = liq_attr_create();
    if (!attr) return false;
    bool ok = false;
    liq_image* image = liq_image_create_rgba(attr, opaque.data(), static_cast<int>(width), static_cast<int>(height), 0);
    liq_result* result = nullptr;
    if (image && liq_set_max_colors(attr, 256) == LIQ_OK && liq_image_quantize(image, attr, &result) == LIQ_OK) {
        picture.index.resize(static_cast<size_t>(width) * height);
        if (liq_write_remapped_image(result, image, picture.index.data(), picture.index.size()) == LIQ_OK) {
            // Fetched after the remapping, which may still adjust the colours. The palette belongs
            // to result, so it is copied out before result is destroyed.
            const liq_palette* palette = liq_get_palette(result);
            for (uint32_t i = 0; i < palette->count; i++)
                SetPaletteEntry(picture, i, palette->entries[i].r, palette->entries[i].g, palette->entries[i].b);
            ok = true;
        }
        liq_result_destroy(result);
    }
    if (image) liq_image_destroy(image);
    liq_attr_destroy(attr);
    return ok;
}

}  // namespace

bool ToolPictureFromRgba(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba, PackPicture& picture)
{
    const size_t pixels = static_cast<size_t>(width) * height;
    if (rgba.size() != pixels * 4) return false;
    picture = PackPicture();
    picture.width = width;
    picture.height = height;
    picture.index.resize(pixels);
    // An opaque grey picture keeps its grey levels as colour indices over a
    // grey palette: a card outline image is read index by index as alpha.
    bool grey = true;
    // One coloured or not fully opaque pixel ends the scan and sends the picture down the general
    // path.
    for (size_t i = 0; i < pixels && grey; i++)
        grey = rgba[4 * i] == rgba[4 * i + 1] && rgba[4 * i] == rgba[4 * i + 2] && rgba[4 * i + 3] == 255;
    if (grey) {
        for (uint32_t v = 0; v < 256; v++) {
            const auto level = static_cast<uint8_t>(v);
            SetPaletteEntry(picture, v, level, level, level);
        }
        // The index is the level itself: a pixel of 80, 80, 80 gets index 80, even if it is the
        // only grey in the picture.
        for (size_t i = 0; i < pixels; i++) picture.index[i] = rgba[4 * i];
        return true;
    }
    // Colours are numbered in order of first appearance, so the third distinct one gets index 2.
    // Alpha is left out of the lookup: pixels that differ only in transparency share an entry.
    std::map<uint32_t, uint8_t> colours;
    bool exact = true;
    for (size_t i = 0; i < pixels && exact; i++) {
        const uint8_t* p = &rgba[4 * i];
        const uint32_t rgb = static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
        auto found = colours.find(rgb);
        if (found == colours.end()) {
            // Only a 257th distinct colour gives up; a picture with exactly 256 stays exact, and
            // the largest index, 255, still fits a byte.
            if (colours.size() == 256) {
                exact = false;
                break;
            }
            const auto ix = static_cast<uint8_t>(colours.size());
            SetPaletteEntry(picture, ix, p[0], p[1], p[2]);
            found = colours.emplace(rgb, ix).first;
        }
        picture.index[i] = found->second;
    }
    // Quantize starts again from the full pixels and replaces the indices assigned so far.
    if (!exact && !Quantize(width, height, rgba, picture)) return false;
    bool opaque = true;
    for (size_t i = 0; i < pixels; i++) opaque = opaque && rgba[4 * i + 3] == 255;
    // An empty alpha plane stands for a fully opaque picture, and ToolPictureToRgba relies on
    // that.
    if (!opaque) {
        picture.alpha.resize(pixels);
        for (size_t i = 0; i < pixels; i++) picture.alpha[i] = rgba[4 * i + 3];
    }
    return true;
}

std::vector<uint8_t> ToolPictureToRgba(const PackPicture& picture)
{
    std::vector<uint8_t> rgba(picture.index.size() * 4);
    for (size_t i = 0; i < picture.index.size(); i++) {
        const uint8_t* c = &picture.palette[4 * picture.index[i]];
        rgba[4 * i] = c[2];
        rgba[4 * i + 1] = c[1];
        rgba[4 * i + 2] = c[0];
        rgba[4 * i + 3] = picture.alpha.empty() ? 255 : picture.alpha[i];
    }
    return rgba;
}

bool ToolEncodePng(const std::vector<uint8_t>& png, std::vector<uint8_t>& block)
{
    uint32_t width, height;
    std::vector<uint8_t> rgba;
    PackPicture picture;
    // The order matters: width, height and rgba are filled only when ToolReadPng succeeds, and &&
    // stops at the first failure.
    return ToolReadPng(png, width, height, rgba) && ToolPictureFromRgba(width, height, rgba, picture) &&
           PackImageEncode(picture, kTileSize, block);
}
