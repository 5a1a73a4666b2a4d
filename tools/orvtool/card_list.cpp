// card-list: the card table of a program folder, as the game builds it.
#include <cstdio>

#include "Gloabel.h"
#include "memory.h"
#include "pack.h"
#include "plat_text.h"
#include "toolCommon.h"
#include "verbs.h"

namespace {

int CardListRun(int argc, char** argv)
{
    if (argc != 1) {
        fprintf(stderr, "usage: orvtool card-list %s\n", g_CardListVerb.usage);
        return 2;
    }
    // The packs have to be open before CardTableSetup builds the table from them.
    if (!ToolOpenProgramFolder(argv[0]) || !PackSetup()) {
        fprintf(stderr, "orvtool: cannot read the packs of %s\n", argv[0]);
        return 1;
    }
    CardTableSetup();
    const CardTable& table = CardTableGet();
    printf("cards: %d (set 0: %zu, set 1: %zu)\n", GlobalGetCardNum(), table.sets[0].records.size(),
           table.sets[1].records.size());
    printf("ix\tno\tcat\tkind\tfaction\tcost\tfactor\tmental\tattack\tendur\tname\n");
    // Walks the table by sorted position, which is the first number printed, not the card's own
    // number.
    for (int i = 0; i < GlobalGetCardNum(); i++) {
        const CARDDATA* c = GlobalGetCardByIx(uint32_t(i));
        // The name is stored in Shift-JIS and converted for output; the temporary string lives
        // until printf returns, so its pointer stays valid. A kind that is neither character nor
        // break prints as a question mark.
        printf("%d\t%u\t%u\t%s\t%u\t%u\t%u\t%u\t%u\t%u\t%s\n", i, c->cardNo, c->category,
               c->kind == CARD_KIND_CHARACTER ? "chara" : c->kind == CARD_KIND_BREAK ? "break" : "?", c->faction,
               c->cost, c->factor, c->mental, c->attack, c->endurance, PlatSjisToUtf8(c->name).c_str());
    }
    // Taken down in the reverse order of setup, after the last use of a card pointer.
    CardTableRelease();
    PackRelease();
    g_Memory.Release();
    return 0;
}

}  // namespace

const OrvVerb g_CardListVerb = {
    "card-list",
    "DIR\n"
    "  Prints the card table of the program folder DIR as the game builds it from\n"
    "  DAT/card000 and DAT/card001: sorted index position, card number, category,\n"
    "  kind, faction, cost, required factor, mental power, attack, endurance and name.",
    CardListRun,
};
