// dict-decode IN OUT SIZE: a raw stream of the dictionary coder that must
// decode to exactly SIZE bytes.
#include <memory>

#include "dictCoder.h"
#include "toolCommon.h"
#include "verbs.h"

namespace {

// Reads the whole input file, decodes it into a buffer of exactly the requested size and writes
// that buffer out. The output file is touched only after the decoder has both accepted the stream
// and produced that exact count, so a bad stream leaves no partial output.
int Run(ToolArgs& args)
{
    if (args.size() != 3) return ToolUsage("usage: orvtool dict-decode IN OUT SIZE");
    uint32_t size;
    if (!ToolParseNumber(args[2], UINT32_MAX, size)) return ToolUsage("bad size: %s", args[2].c_str());
    std::vector<uint8_t> in;
    if (!ToolReadFile(args[0], in)) return ToolFail("cannot read %s", args[0].c_str());
    if (in.size() > UINT32_MAX) return ToolFail("%s is too large", args[0].c_str());
    std::vector<uint8_t> out(size);
    const auto decoder = std::make_unique<CDictDecoder>();
    if (!decoder->Decode(in.data(), static_cast<uint32_t>(in.size()), out.data(), size))
        return ToolFail("bad stream after %u bytes", decoder->GetDecodedSize());
    // A stream may end without an error yet fall short of SIZE; without this test the unfilled
    // zero bytes at the buffer's end would be written as data.
    if (decoder->GetDecodedSize() != size)
        return ToolFail("stream decodes to %u bytes, not %u", decoder->GetDecodedSize(), size);
    if (!ToolWriteFile(args[1], out.data(), out.size())) return ToolFail("cannot write %s", args[1].c_str());
    return 0;
}

}  // namespace

const OrvVerb g_DictDecodeVerb = {"dict-decode", "IN OUT SIZE: a raw stream that decodes to SIZE bytes", [](int argc, char** argv) {
    ToolArgs args(argv, argv + argc);
    return Run(args);
}};
