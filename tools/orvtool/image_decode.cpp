// image-decode IN OUT.png: a picture in the pack image layout as a PNG.
#include <memory>

#include "toolCommon.h"
#include "verbs.h"

namespace {

// The picture is decoded in full before OUT.png is opened for writing, so input that is no picture
// leaves an existing output file as it was.
int Run(ToolArgs& args)
{
    if (args.size() != 2) return ToolUsage("usage: orvtool image-decode IN OUT.png");
    std::vector<uint8_t> block;
    if (!ToolReadFile(args[0], block)) return ToolFail("cannot read %s", args[0].c_str());
    const auto decoder = std::make_unique<CDictDecoder>();
    PackPicture picture;
    if (!PackImageDecode(block.data(), block.size(), picture, *decoder)) return ToolFail("%s is no picture", args[0].c_str());
    if (!ToolWritePng(args[1], picture.width, picture.height, ToolPictureToRgba(picture)))
        return ToolFail("cannot write %s", args[1].c_str());
    return 0;
}

}  // namespace

// main has already dropped the program and verb names, so args[0] is IN. Having no captures, the
// lambda converts to a plain function pointer.
const OrvVerb g_ImageDecodeVerb = {"image-decode", "IN OUT.png: a pack image as a PNG", [](int argc, char** argv) {
    ToolArgs args(argv, argv + argc);
    return Run(args);
}};
