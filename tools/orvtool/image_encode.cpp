// image-encode IN.png OUT: one picture in the pack image layout.
#include "toolCommon.h"
#include "verbs.h"

namespace {

int Run(ToolArgs& args)
{
    if (args.size() != 2) return ToolUsage("usage: orvtool image-encode IN.png OUT");
    std::vector<uint8_t> png;
    if (!ToolReadFile(args[0], png)) return ToolFail("cannot read %s", args[0].c_str());
    std::vector<uint8_t> block;
    // The same conversion pack-build applies to its PNG sources, so OUT can be listed there in
    // place of the PNG. Nothing is written when it fails.
    if (!ToolEncodePng(png, block)) return ToolFail("not a usable PNG: %s", args[0].c_str());
    if (!ToolWriteFile(args[1], block.data(), block.size())) return ToolFail("cannot write %s", args[1].c_str());
    return 0;
}

}  // namespace

// argv starts after the verb name, so args holds just IN.png and OUT.
const OrvVerb g_ImageEncodeVerb = {"image-encode", "IN.png OUT: one picture in the pack image layout", [](int argc, char** argv) {
    ToolArgs args(argv, argv + argc);
    return Run(args);
}};
