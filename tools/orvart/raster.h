// SVG pictures to PNG files, through librsvg and cairo.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace art {

// How a picture is written: with its alpha, opaque (what a card picture must
// be, its alpha comes from the outline image), or its alpha alone as an 8-bit
// grey picture (the outline images, whose grey level is the alpha).
enum class PngMode { Rgba, Rgb, Mask };

bool ParseMode(const std::string& text, PngMode& mode);

// Replaces every {{KEY}} of the template with its value; an unknown key is an
// error, so a typing slip in a template cannot pass unnoticed.
bool FillTemplate(const std::string& text, const std::map<std::string, std::string>& values,
                  std::string& out, std::string& err);

// Escapes text for an SVG text node or attribute.
std::string XmlEscape(const std::string& text);

// Renders the SVG document into a width × height picture (the document's own
// size is scaled to fit) and writes it as a PNG.
bool RenderSvgToPng(const std::string& svg, int width, int height, PngMode mode,
                    const std::string& outPath, std::string& err);
// The same written in the pack image layout (tiles of 128, the way
// `orvtool image-encode` writes a PNG), so the packs and card files store it
// as it is. A mask becomes an opaque grey picture whose levels are the alpha.
bool RenderSvgToPackImage(const std::string& svg, int width, int height, PngMode mode,
                          const std::string& outPath, std::string& err);

bool ReadTextFile(const std::string& path, std::string& out);

}  // namespace art
