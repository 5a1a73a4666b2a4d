// save-dump: every chunk of a save file, and a readable view of the ones the game reads.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Gloabel.h"
#include "leBytes.h"
#include "plat_text.h"
#include "verbs.h"

namespace {

// Reads a save file whole and prints it in two passes. The first walks the run of chunks from the
// start, listing id, offset and size until the end id or a break. The second looks up four chunks
// by id and prints a readable view of those whose size matches exactly. The passes are
// independent, so a damaged file still gets the views that can be found, and only the first pass
// decides between exit status 0 and 1.
std::string IdText(uint32_t id)
{
    std::string s;
    for (int i = 0; i < 4; i++) {
        // The low byte comes first: 0x2054504F reads "OPT ". Bytes outside 0x20 to 0x7E show as
        // '?', so a damaged id cannot send control characters to the terminal.
        const char c = char(id >> (8 * i));
        s += c >= 0x20 && c < 0x7F ? c : '?';
    }
    return s;
}

// Lists the chunks; false when the run breaks off before its end id.
bool DumpChunks(const std::vector<uint8_t>& run)
{
    // pos never passes run.size(), so the unsigned subtractions below cannot wrap. An empty file
    // fails the first test and counts as broken.
    size_t pos = 0;
    for (;;) {
        if (run.size() - pos < 4) {
            printf("broken: no end id (data ends at %zu)\n", run.size());
            return false;
        }
        const uint32_t id = LeGet32(&run[pos]);
        // The end id stands alone without a size field, so it is tested before the 8-byte header
        // is required. Bytes after it are reported but do not make the file broken.
        if (id == GLOBAL_SAVEID_END) {
            printf("end at %zu", pos);
            if (pos + 4 < run.size()) printf(" (%zu bytes follow)", run.size() - pos - 4);
            printf("\n");
            return true;
        }
        if (run.size() - pos < 8) {
            printf("broken: chunk header cut short at %zu\n", pos);
            return false;
        }
        const uint32_t size = LeGet32(&run[pos + 4]);
        printf("chunk \"%s\" (0x%08X) at %zu, size %u", IdText(id).c_str(), id, pos, size);
        // A known size of 0 turns the comparison off. A mismatch is only noted, and the walk goes
        // on by the size stored in the file.
        const uint32_t known = SaveChunkKnownSize(id);
        if (known && size != known) printf(" (the game expects %u)", known);
        printf("\n");
        if (size > run.size() - pos - 8) {
            printf("broken: the chunk runs past the end of the data (%zu)\n", run.size());
            return false;
        }
        // A chunk at 0 with size 8 puts the next one at 16.
        pos += 8 + size_t(size);
    }
}

void DumpOpt(const uint8_t* p)
{
    float speed;
    const uint32_t bits = LeGet32(p);
    // Copies the bit pattern instead of converting the number: 0x3F800000 prints as 1.
    memcpy(&speed, &bits, 4);
    printf("OPT : speed factor %g, full screen %d\n", double(speed), int32_t(LeGet32(p + 4)));
}

void DumpOwned(const char* indent, const char* what, const uint8_t* own)
{
    // Bytes 0, 3, 1 give 2 positions and 4 copies.
    int positions = 0, copies = 0;
    for (uint32_t i = 0; i < OWNCARD_TABLE_SIZE; i++) {
        positions += own[i] != 0;
        copies += own[i];
    }
    printf("%s%s: %d card-table positions owned, %d copies\n", indent, what, positions, copies);
    for (uint32_t i = 0; i < OWNCARD_TABLE_SIZE; i++)
        if (own[i]) printf("%s  [%u] x%u\n", indent, i, own[i]);
}

void DumpDeck(const uint8_t* p)
{
    USERDATA user;
    UserDataFromBytes(p, user);
    printf("DECK: current deck %d, main deck %d\n", int32_t(LeGet32(p)), int32_t(LeGet32(p + 4)));
    for (int d = 0; d < USER_DECK_NUM; d++) {
        const DECKDATA& deck = user.deck[d];
        // The first entry with cardNo 0 ends the deck; whatever follows it is neither counted nor
        // listed.
        int entries = 0, cards = 0;
        while (entries < DECK_ENTRY_NUM && deck.entry[entries].cardNo) cards += deck.entry[entries++].num;
        // A deck that has a name but no entries is still shown.
        if (!deck.szName[0] && !entries) continue;
        printf("  deck %d \"%s\": %d entries, %d cards\n", d, PlatSjisToUtf8(deck.szName).c_str(), entries, cards);
        for (int e = 0; e < entries; e++)
            printf("    card %u category %u x%u\n", deck.entry[e].cardNo, deck.entry[e].category, deck.entry[e].num);
    }
    DumpOwned("  ", "owned", user.byOwnCard);
}

void DumpFlags(const uint8_t* p)
{
    std::vector<uint32_t> set;
    // Flag n is bit n % 8 of byte n / 8, lowest bit first: flag 10 is bit 2 of byte 1.
    for (uint32_t n = 0; n < SAVE_EVDT_SIZE * 8; n++)
        if (p[n / 8] >> (n % 8) & 1) set.push_back(n);
    printf("EVDT: %zu flags set\n", set.size());
    for (size_t i = 0; i < set.size(); i++) {
        const bool first = i % 16 == 0;
        // Sixteen numbers to a line; the final number also ends its line when the row is short.
        const bool last = i % 16 == 15 || i + 1 == set.size();
        printf("%s%u%s", first ? "  " : " ", set[i], last ? "\n" : "");
    }
}

int SaveDumpRun(int argc, char** argv)
{
    if (argc != 1) {
        fprintf(stderr, "usage: orvtool save-dump %s\n", g_SaveDumpVerb.usage);
        return 2;
    }
    std::ifstream f(argv[0], std::ios::binary);
    if (!f) {
        fprintf(stderr, "orvtool: cannot read %s\n", argv[0]);
        return 1;
    }
    const std::vector<uint8_t> run((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    printf("%s: %zu bytes\n", argv[0], run.size());
    const bool whole = DumpChunks(run);
    const uint8_t* payload;
    uint32_t size;
    // payload and size are read only after a successful lookup, and the exact size test comes
    // before the view because the Dump functions check no lengths themselves.
    if (ChunkGetChunkStartAndSize(run, GLOBAL_SAVEID_OPT, &payload, &size) && size == SAVE_OPT_SIZE) DumpOpt(payload);
    if (ChunkGetChunkStartAndSize(run, GLOBAL_SAVEID_DECK, &payload, &size) && size == SAVE_DECK_SIZE)
        DumpDeck(payload);
    if (ChunkGetChunkStartAndSize(run, GLOBAL_SAVEID_LASTDECKED_CARD_INFO, &payload, &size) && size == SAVE_LDEI_SIZE)
        DumpOwned("", "LDEI", payload);
    if (ChunkGetChunkStartAndSize(run, GLOBAL_SAVEID_EVDT, &payload, &size) && size == SAVE_EVDT_SIZE)
        DumpFlags(payload);
    return whole ? 0 : 1;
}

}  // namespace

const OrvVerb g_SaveDumpVerb = {
    "save-dump",
    "FILE\n"
    "  Prints every chunk of the save file FILE (id, offset, size) and a readable\n"
    "  view of \"OPT \" (speed factor, full screen), \"DECK\" (deck indices, decks with\n"
    "  their names and entries, owned counts), \"LDEI\" (owned counts at the last end\n"
    "  of deck editing) and the flags set in \"EVDT\". Answers 1 for a broken file.",
    SaveDumpRun,
};
