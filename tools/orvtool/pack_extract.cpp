// pack-extract DIR NN (INDEX|NAME) OUT [--png]: an entry's bytes, or the
// decoded picture as a PNG with its alpha.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "pack.h"
#include "packImage.h"
#include "plat_text.h"
#include "toolCommon.h"
#include "verbs.h"

namespace {

int Run(ToolArgs& args)
{
    if (!ToolTakeKey(args)) return 2;
    // The switches must be taken out before the count, or --png would pass for a fifth argument.
    const bool png = ToolTakeSwitch(args, "--png");
    if (args.size() != 4) return ToolUsage("usage: orvtool pack-extract DIR NN (INDEX|NAME) OUT [--png] [--key K]");
    uint32_t pack;
    if (!ToolParseNumber(args[1], PACK_NUM - 1, pack)) return ToolUsage("pack number must be 00 to 98: %s", args[1].c_str());
    if (!ToolOpenProgramFolder(args[0])) return ToolFail("no such folder: %s", args[0].c_str());
    if (!PackLoadHeaders()) return ToolFail("a header table is broken");
    uint32_t entry;
    // A number is tried first, so an entry whose name is all digits can be reached only by its
    // index.
    if (!ToolParseNumber(args[2], UINT32_MAX, entry)) {
        const std::string name = PlatUtf8ToSjis(args[2]);
        const StrControl& names = ResIxGetList(static_cast<int>(pack));
        // UINT32_MAX means not found yet. It also ends the loop at the first match, so the lowest
        // index wins if a name occurs twice.
        entry = UINT32_MAX;
        for (int i = 0; i < names.GetStringNum() && entry == UINT32_MAX; i++)
            if (name == names.GetLine(i)) entry = static_cast<uint32_t>(i);
        if (entry == UINT32_MAX) return ToolFail("pack %02u has no entry named %s", pack, args[2].c_str());
    }
    uint8_t* block = nullptr;
    uint32_t size = 0;
    // PackLoadEntry takes an int, so a larger index is refused before the cast could turn it
    // negative.
    if (entry > INT32_MAX || !PackLoadEntry(static_cast<int>(entry), &block, &size, static_cast<int>(pack)))
        return ToolFail("pack %02u has no readable entry %s", pack, args[2].c_str());
    // From here on the code sets status and does not return early, because block is ours to free
    // and the packs are still to be released. With --png the entry must decode as a picture;
    // without it the bytes are written unchanged.
    int status = 0;
    if (png) {
        const auto decoder = std::make_unique<CDictDecoder>();
        PackPicture picture;
        if (!PackImageDecode(block, size, picture, *decoder)) status = ToolFail("entry %s is no picture", args[2].c_str());
        else if (!ToolWritePng(args[3], picture.width, picture.height, ToolPictureToRgba(picture)))
            status = ToolFail("cannot write %s", args[3].c_str());
    } else if (!ToolWriteFile(args[3], block, size)) {
        status = ToolFail("cannot write %s", args[3].c_str());
    }
    free(block);
    PackRelease();
    return status;
}

}  // namespace

const OrvVerb g_PackExtractVerb = {"pack-extract", "DIR NN (INDEX|NAME) OUT [--png] [--key K]: writes an entry, or its picture as a PNG", [](int argc, char** argv) {
    ToolArgs args(argv, argv + argc);
    return Run(args);
}};
