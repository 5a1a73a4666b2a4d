// keyed-encode and keyed-decode IN OUT [--key K]: every byte XOR-ed with the
// data-file key. The XOR is its own inverse, so both verbs run the same code.
#include "dataKey.h"
#include "strControl.h"
#include "toolCommon.h"
#include "verbs.h"

namespace {

int Run(const char* usage, int argc, char** argv)
{
    ToolArgs args(argv, argv + argc);
    if (!ToolTakeKey(args)) return 2;
    if (args.size() != 2) return ToolUsage(usage);
    std::vector<uint8_t> bytes;
    if (!ToolReadFile(args[0], bytes)) return ToolFail("cannot read %s", args[0].c_str());
    StrApplyKey(reinterpret_cast<char*>(bytes.data()), bytes.size(), DataKeyGet());
    if (!ToolWriteFile(args[1], bytes.data(), bytes.size())) return ToolFail("cannot write %s", args[1].c_str());
    return 0;
}

}  // namespace

const OrvVerb g_KeyedEncodeVerb = {"keyed-encode", "IN OUT [--key K]: XOR-s a file with the data-file key",
                                   [](int argc, char** argv) {
                                       return Run("usage: orvtool keyed-encode IN OUT [--key K]", argc, argv);
                                   }};

const OrvVerb g_KeyedDecodeVerb = {"keyed-decode", "IN OUT [--key K]: the same, back", [](int argc, char** argv) {
    return Run("usage: orvtool keyed-decode IN OUT [--key K]", argc, argv);
}};
