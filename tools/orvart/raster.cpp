/*
 * Turns SVG text into picture files: a template is filled, rendered by librsvg into a cairo
 * surface, and the pixels are converted for one of two outputs. Both outputs go through Render,
 * which hands over a surface that they must destroy, and both undo cairo's alpha premultiplication
 * where alpha is kept. The PNG path streams row by row through libpng, while the pack path builds
 * the whole RGBA picture in memory before encoding. Failures come back as false with a message in
 * err.
 */
#include "raster.h"

#include <cairo.h>
#include <cstdio>
#include <librsvg/rsvg.h>
#include <png.h>

#include "packImage.h"
#include "toolCommon.h"

namespace art {

// Matching is exact and case-sensitive; an unknown word leaves mode as it was.
bool ParseMode(const std::string& text, PngMode& mode)
{
    if (text == "rgba") mode = PngMode::Rgba;
    else if (text == "rgb") mode = PngMode::Rgb;
    else if (text == "mask") mode = PngMode::Mask;
    else return false;
    return true;
}

// Copies the text between markers and looks up each key exactly as written, spaces included. With
// X=1, "a{{X}}b" has open at 1 and close at 4, so "a" is copied, "1" is added, pos becomes 6 and
// the tail "b" gives "a1b". Inserted values are not scanned again, so a value containing {{ stays
// literal. The out string must not be the template itself, because it is cleared first, and after
// an error it holds the part filled so far.
bool FillTemplate(const std::string& text, const std::map<std::string, std::string>& values,
                  std::string& out, std::string& err)
{
    out.clear();
    size_t pos = 0;
    for (;;) {
        const size_t open = text.find("{{", pos);
        if (open == std::string::npos) break;
        const size_t close = text.find("}}", open);
        if (close == std::string::npos) {
            err = "unclosed {{";
            return false;
        }
        out.append(text, pos, open - pos);
        const std::string key = text.substr(open + 2, close - open - 2);
        const auto it = values.find(key);
        if (it == values.end()) {
            err = "no value for {{" + key + "}}";
            return false;
        }
        out += it->second;
        pos = close + 2;
    }
    out.append(text, pos, std::string::npos);
    return true;
}

// Works on single bytes, so UTF-8 sequences pass through unchanged. The apostrophe is not escaped,
// so an attribute holding the result has to use double quotes. Escaping twice would turn "&amp;"
// into "&amp;amp;".
std::string XmlEscape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

namespace {

bool WritePng(const std::string& path, const unsigned char* argb, int stride, int w, int h, PngMode mode,
              std::string& err)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) {
        err = "cannot write " + path;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    // If png is null, info stays null too, and the test below then stops before png_jmpbuf would
    // use the null png.
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(f);
        err = "libpng failed on " + path;
        return false;
    }
    png_init_io(png, f);
    // Must agree with the colour type below, since libpng takes the length of each row from the
    // header and reads that many bytes from row.
    const int channels = mode == PngMode::Rgba ? 4 : mode == PngMode::Rgb ? 3 : 1;
    const int type = mode == PngMode::Rgba ? PNG_COLOR_TYPE_RGB_ALPHA
                     : mode == PngMode::Rgb ? PNG_COLOR_TYPE_RGB
                                            : PNG_COLOR_TYPE_GRAY;
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<unsigned char> row(static_cast<size_t>(w) * channels);
    for (int y = 0; y < h; ++y) {
        // Rows lie stride bytes apart, which may be more than w * 4, so each row start is computed
        // from the stride. A pixel is a native-endian 32-bit word with alpha on top, so the shifts
        // work on either byte order.
        const uint32_t* src = reinterpret_cast<const uint32_t*>(argb + static_cast<size_t>(y) * stride);
        for (int x = 0; x < w; ++x) {
            const uint32_t p = src[x];
            const unsigned a = p >> 24;
            unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            // Cairo keeps colours premultiplied by alpha.
            if (mode == PngMode::Rgba && a != 0 && a != 255) {
                r = (r * 255 + a / 2) / a;
                g = (g * 255 + a / 2) / a;
                b = (b * 255 + a / 2) / a;
            }
            unsigned char* d = &row[static_cast<size_t>(x) * channels];
            if (mode == PngMode::Mask) {
                d[0] = static_cast<unsigned char>(a);
            } else {
                d[0] = static_cast<unsigned char>(r);
                d[1] = static_cast<unsigned char>(g);
                d[2] = static_cast<unsigned char>(b);
                if (mode == PngMode::Rgba) d[3] = static_cast<unsigned char>(a);
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only here, so a full disk can first show up as a failed
    // close.
    if (fclose(f) != 0) {
        err = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace

namespace {

// Renders into a cairo surface; the caller destroys it. Null after an error.
cairo_surface_t* Render(const std::string& svg, int width, int height, PngMode mode, std::string& err)
{
    // GLib wants the error pointer null before a call that may set it; a set error belongs to the
    // caller and is freed once its message is copied.
    GError* gerr = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &gerr);
    if (!handle) {
        err = gerr ? gerr->message : "bad SVG";
        if (gerr) g_error_free(gerr);
        return nullptr;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    if (mode == PngMode::Rgb) {
        // An opaque picture gets a dark ground where the document leaves gaps.
        cairo_set_source_rgb(cr, 0.08, 0.08, 0.1);
        cairo_paint(cr);
    }
    const RsvgRectangle viewport{0, 0, static_cast<double>(width), static_cast<double>(height)};
    const bool ok = rsvg_handle_render_document(handle, cr, &viewport, &gerr);
    if (!ok) {
        err = gerr ? gerr->message : "render failed";
        if (gerr) g_error_free(gerr);
    }
    cairo_destroy(cr);
    // Cairo requires a flush before the pixel memory is read directly, as both callers do next.
    cairo_surface_flush(surface);
    g_object_unref(handle);
    if (!ok) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return surface;
}

}  // namespace

// The surface owns the pixels and WritePng only reads them, so it is destroyed after the write,
// whether or not that worked.
bool RenderSvgToPng(const std::string& svg, int width, int height, PngMode mode, const std::string& outPath,
                    std::string& err)
{
    cairo_surface_t* surface = Render(svg, width, height, mode, err);
    if (!surface) return false;
    const bool ok = WritePng(outPath, cairo_image_surface_get_data(surface), cairo_image_surface_get_stride(surface),
                             width, height, mode, err);
    cairo_surface_destroy(surface);
    return ok;
}

bool RenderSvgToPackImage(const std::string& svg, int width, int height, PngMode mode, const std::string& outPath,
                          std::string& err)
{
    cairo_surface_t* surface = Render(svg, width, height, mode, err);
    if (!surface) return false;
    // Straight RGBA, as a PNG would hold it.
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Four bytes per pixel with no row padding, unlike the surface: at width 8, the pixel x=2, y=1
    // starts at (8 + 2) * 4 = 40.
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            const uint32_t p = row[x];
            // Rgb and Mask are forced opaque, which also makes the division below skip them. For a
            // mask the rendered alpha moves into the three colour channels instead.
            const unsigned a = mode == PngMode::Rgba ? p >> 24 : 255;
            unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (mode == PngMode::Mask) r = g = b = p >> 24;
            if (a != 0 && a != 255) {
                r = (r * 255 + a / 2) / a;
                g = (g * 255 + a / 2) / a;
                b = (b * 255 + a / 2) / a;
            }
            uint8_t* d = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            d[0] = static_cast<uint8_t>(r);
            d[1] = static_cast<uint8_t>(g);
            d[2] = static_cast<uint8_t>(b);
            d[3] = static_cast<uint8_t>(a);
        }
    }
    // The pixels now live in rgba, so the surface can go before the encoding steps and their early
    // returns.
    cairo_surface_destroy(surface);
    PackPicture picture;
    std::vector<uint8_t> block;
    if (!ToolPictureFromRgba(static_cast<uint32_t>(width), static_cast<uint32_t>(height), rgba, picture) ||
        !PackImageEncode(picture, 128, block)) {
        err = "cannot encode " + outPath;
        return false;
    }
    if (!ToolWriteFile(outPath, block.data(), block.size())) {
        err = "cannot write " + outPath;
        return false;
    }
    return true;
}

// Binary mode keeps carriage returns, which line-based callers strip themselves. If the file can't
// be opened, out keeps its old content; an empty file succeeds with an empty string.
bool ReadTextFile(const std::string& path, std::string& out)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    out.clear();
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    fclose(f);
    return true;
}

}  // namespace art
