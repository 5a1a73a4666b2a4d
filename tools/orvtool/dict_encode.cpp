// dict-encode IN OUT: a raw stream of the dictionary coder.
#include <memory>

#include "dictCoder.h"
#include "toolCommon.h"
#include "verbs.h"

namespace {

// Reads the whole input file, has the encoder fill a growing byte vector and writes that vector
// out as it is. No length is added here, so whoever decodes the file must know the original size.
int Run(ToolArgs& args)
{
    if (args.size() != 2) return ToolUsage("usage: orvtool dict-encode IN OUT");
    std::vector<uint8_t> in;
    if (!ToolReadFile(args[0], in)) return ToolFail("cannot read %s", args[0].c_str());
    const auto encoder = std::make_unique<CDictEncoder>();
    std::vector<uint8_t> stream;
    encoder->Encode(in.data(), in.size(), stream);
    if (!ToolWriteFile(args[1], stream.data(), stream.size())) return ToolFail("cannot write %s", args[1].c_str());
    return 0;
}

}  // namespace

const OrvVerb g_DictEncodeVerb = {"dict-encode", "IN OUT: a raw dictionary coder stream", [](int argc, char** argv) {
    ToolArgs args(argv, argv + argc);
    return Run(args);
}};
