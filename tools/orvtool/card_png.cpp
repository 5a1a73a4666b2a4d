// card-png: a card's two pictures as PNG files, with the alpha of their outlines.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Gloabel.h"
#include "memory.h"
#include "pack.h"
#include "packImage.h"
#include "toolCommon.h"
#include "verbs.h"

namespace {

// Indexed by picture kind, for both the messages and the output file names.
const char* const kPictureName[2] = {"large", "small"};

// Picture `kind` of the card with the alpha of outline `kind` (pack 00 entry
// kind), as the card textures take it; opaque when the outline does not fit.
bool WriteCardPng(const CARDDATA& card, int kind, const std::string& path, CDictDecoder& decoder)
{
    // A size of 0 leaves the block empty, and the test below then fails before anything is read or
    // decoded.
    std::vector<uint8_t> block(CardReadSize(card.pictSet, card.pictIx, kind));
    PackPicture picture;
    if (block.empty() || !CardReadPtr(card.pictSet, card.pictIx, block.data(), nullptr, kind) ||
        !PackImageDecode(block.data(), block.size(), picture, decoder)) {
        ToolFail("card %u: picture %d (%s) cannot be read", card.cardNo, kind, kPictureName[kind]);
        return false;
    }
    // Starts as null so that the single free below is right whether or not an entry was loaded.
    uint8_t* outlineBlock = nullptr;
    uint32_t outlineSize = 0;
    PackPicture outline;
    // Each test relies on the one before it. The sizes must match because the outline supplies one
    // alpha value per pixel.
    if (PackLoadEntry(kind, &outlineBlock, &outlineSize, 0) &&
        PackImageDecode(outlineBlock, outlineSize, outline, decoder) && outline.width == picture.width &&
        outline.height == picture.height) {
        picture.alpha = outline.index;
    } else {
        // A missing or unfitting outline costs only the transparency, so this warns and goes on,
        // unlike an unreadable picture.
        fprintf(stderr, "orvtool: warning: pack 00 entry %d does not fit picture %d; written opaque\n", kind, kind);
    }
    free(outlineBlock);
    if (!ToolWritePng(path, picture.width, picture.height, ToolPictureToRgba(picture))) {
        ToolFail("cannot write %s", path.c_str());
        return false;
    }
    printf("%s: picture %d (%s), %ux%u\n", path.c_str(), kind, kPictureName[kind], picture.width, picture.height);
    return true;
}

int Run(ToolArgs& args)
{
    std::string categoryText = "1";
    bool bad = false;
    // Taken out before the count below, which then sees just DIR, CARDNO and OUT wherever the
    // option stood.
    ToolTakeOption(args, "--category", categoryText, bad);
    if (bad) return 2;
    if (args.size() != 3) return ToolUsage("usage: orvtool card-png %s", g_CardPngVerb.usage);
    uint32_t cardNo, category;
    // Both numbers are checked before the folder is opened, and these limits let the later casts
    // to 16 bits keep the value.
    if (!ToolParseNumber(args[1], 0xFFFF, cardNo)) return ToolUsage("not a card number: %s", args[1].c_str());
    if (!ToolParseNumber(categoryText, CARD_CATEGORY_NUM - 1, category))
        return ToolUsage("category must be 0 to 2: %s", categoryText.c_str());
    if (!ToolOpenProgramFolder(args[0]) || !PackSetup()) return ToolFail("cannot read the packs of %s", args[0].c_str());
    CardTableSetup();
    // From here errors are kept in status instead of returned, so the releases at the end always
    // run.
    int status = 0;
    const CARDDATA* card = GlobalFindCard(uint16_t(cardNo), uint16_t(category));
    if (!card) {
        status = ToolFail("no card %u of category %u", cardNo, category);
    } else {
        // One decoder serves the pictures and the outlines of both kinds.
        const auto decoder = std::make_unique<CDictDecoder>();
        // Stops at the first failure, so the large picture may already be written when the small
        // one fails.
        for (int kind = 0; kind < 2 && !status; kind++) {
            // With OUT given as card7 the files are card7_0_large.png and card7_1_small.png.
            const std::string path = args[2] + "_" + std::to_string(kind) + "_" + kPictureName[kind] + ".png";
            if (!WriteCardPng(*card, kind, path, *decoder)) status = 1;
        }
    }
    // The card pointer must not be used past this point.
    CardTableRelease();
    PackRelease();
    g_Memory.Release();
    return status;
}

}  // namespace

const OrvVerb g_CardPngVerb = {
    "card-png",
    "DIR CARDNO OUT [--category C]\n"
    "  Writes the two pictures of card CARDNO (category C, default 1) of the\n"
    "  program folder DIR as PNG files, with the alpha that the outlines in pack\n"
    "  00 give them in the game:\n"
    "    OUT_0_large.png  picture 0, the large one (280x400)\n"
    "    OUT_1_small.png  picture 1, the small one (70x100)",
    [](int argc, char** argv) {
        // Copies the arguments into a list that Run can remove options from.
        ToolArgs args(argv, argv + argc);
        return Run(args);
    },
};
