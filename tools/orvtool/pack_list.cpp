// pack-list DIR [NN]: every entry as pack, index, name, size and, for
// pictures, width, height and tile size, tab-separated.
#include <cstdio>
#include <cstdlib>

#include "pack.h"
#include "packImage.h"
#include "plat_text.h"
#include "toolCommon.h"
#include "verbs.h"

namespace {

int Run(ToolArgs& args)
{
    if (!ToolTakeKey(args)) return 2;
    if (args.empty() || args.size() > 2) return ToolUsage("usage: orvtool pack-list DIR [NN] [--key K]");
    // PACK_NUM is one past the last valid number and so stands for all packs.
    uint32_t only = PACK_NUM;
    if (args.size() == 2 && !ToolParseNumber(args[1], PACK_NUM - 1, only))
        return ToolUsage("pack number must be 00 to 98: %s", args[1].c_str());
    if (!ToolOpenProgramFolder(args[0])) return ToolFail("no such folder: %s", args[0].c_str());
    if (!PackLoadHeaders()) return ToolFail("a header table is broken");
    // A pack asked for by number is an error when it was not read; a listing of all packs does not
    // make this test.
    if (only != PACK_NUM && !g_phPack[only])
        return ToolFail("pack %02u is not read: the game reads packs up to the first missing one", only);
    int status = 0;
    for (int pack = 0; pack < PACK_NUM; pack++) {
        if (only != PACK_NUM && pack != static_cast<int>(only)) continue;
        const StrControl& names = ResIxGetList(pack);
        const uint32_t count = PackGetEntryNum(pack);
        // A differing count is reported and makes the exit status 1, but the entries are listed
        // all the same.
        if (static_cast<uint32_t>(names.GetStringNum()) != count && (count || names.GetStringNum())) {
            ToolFail("pack %02d: %d names for %u entries", pack, names.GetStringNum(), count);
            status = 1;
        }
        for (uint32_t e = 0; e < count; e++) {
            const char* name = names.GetLine(static_cast<int>(e));
            // With fewer names than entries, GetLine can give null for the last ones; these are
            // shown as "-".
            const std::string shown = name ? PlatSjisToUtf8(name) : "-";
            printf("%02d\t%u\t%s\t%u", pack, e, shown.c_str(), PackGetEntrySize(static_cast<int>(e), pack));
            uint8_t* block = nullptr;
            uint32_t size = 0;
            // The row has already been started, so "unreadable" goes where the picture columns
            // would be and ends the line. The listing goes on with the next entry.
            if (!PackLoadEntry(static_cast<int>(e), &block, &size, pack)) {
                printf("\tunreadable\n");
                status = 1;
                continue;
            }
            PackImageInfo info;
            // An entry that is no picture ends after four columns, a picture has seven.
            if (PackImageParse(block, size, info)) printf("\t%u\t%u\t%u", info.width, info.height, info.tileSize);
            printf("\n");
            // Each entry is loaded into a block of its own, freed before the next, so only one is
            // held at a time.
            free(block);
        }
    }
    PackRelease();
    return status;
}

}  // namespace

const OrvVerb g_PackListVerb = {"pack-list", "DIR [NN] [--key K]: lists each entry: pack, index, name, size and, for pictures, width, height and tile size", [](int argc, char** argv) {
    ToolArgs args(argv, argv + argc);
    return Run(args);
}};
