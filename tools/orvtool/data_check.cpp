// orvtool data-check DIR: reads a program folder the way the game does (its
// packs, card table, tables and keyed files, through the game's own modules)
// and reports every problem as "file:line: text". Exit status 1 when any.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Gloabel.h"
#include "csvTool.h"
#include "dataKey.h"
#include "eventCheck.h"
#include "formCheck.h"
#include "memory.h"
#include "pack.h"
#include "packImage.h"
#include "plat_file.h"
#include "plat_text.h"
#include "strControl.h"
#include "tutorial.h"
#include "verbs.h"

namespace {

// Opponent numbers run from 1 to 5 inclusive. The same number builds the file names
// (cpudeck01.dat, jin_01.wav, msc_01.wma) and picks the opponent's own column in cardget.csv, so
// widening the range also widens what that table must hold.
constexpr int kNpcFirst = 1;
constexpr int kNpcLast = 5;
constexpr int kFactionNum = 5;
// CheckCpuDecks compares these with table cells by strcmp, so the literals must compile to the
// same bytes as the cells hold. The number of names is also the upper limit CheckCards puts on a
// card's faction.
const char* const kFactionNames[kFactionNum] = {"V.R.X.", "Hoshimori", "ORB-KIN", "ナイトフェン", "ガロウミア帝国"};

// One Checker is passed by reference through all the checks. Its count decides the exit status, so
// a problem printed without Report would leave the status at 0.
struct Checker {
    int problems = 0;

    // The attribute says 4 and 5 because the hidden this pointer counts as argument 1: file is 2,
    // line is 3, format is 4. Lines are counted from 1; a line of 0 or less means the problem
    // belongs to the file as a whole, and the number is left out.
    void Report(const std::string& file, int line, const char* format, ...) __attribute__((format(printf, 4, 5)))
    {
        // vsnprintf cuts a longer message at 511 bytes and still ends it with a zero, so long cell
        // texts from a damaged table cannot overrun the buffer.
        char text[512];
        va_list args;
        va_start(args, format);
        vsnprintf(text, sizeof text, format, args);
        va_end(args);
        if (line > 0) printf("%s:%d: %s\n", file.c_str(), line, text);
        else printf("%s: %s\n", file.c_str(), text);
        ++problems;
    }
};

// Text from the tables and cards is Shift-JIS and is converted before printing. A null pointer
// gives an empty string. The result is a temporary, so its c_str() may be used inside the same
// Report call but not kept.
std::string Utf8(const char* sjis) { return PlatSjisToUtf8(sjis ? sjis : ""); }

// A leading decimal number as the game reads one (C conversion); ok tells
// whether there were digits at all.
long LeadingNumber(const char* text, bool* ok = nullptr)
{
    // Text after the digits is ignored, so "12abc" reads as 12. Text without digits, empty or null
    // gives 0, which the deck loops rely on to find the end of their card rows.
    char* end = nullptr;
    const long v = strtol(text ? text : "", &end, 10);
    // strtol leaves end at the start of the text when it found no digits. The extra test of text
    // is needed for null: there end points into the "" literal, differs from the null pointer, and
    // would pass as a number.
    if (ok) *ok = end != text && text;
    return v;
}

// ---------------------------------------------------------------------------
// Packs
// ---------------------------------------------------------------------------

struct PictureSize {
    // In the table of fixed entries a width of 0 switches the size comparison off.
    uint32_t width, height;
};

// Card picture 0 is the large one (the board draws it at a quarter and a
// half, the tutorial at full size), picture 1 the small one of the item lists.
constexpr PictureSize kCardPictureSize[2] = {{280, 400}, {70, 100}};
const char* const kCardPictureName[2] = {"large", "small"};

// Reads the whole entry into block and parses it into info. Both are of use to the caller only
// when the result is true. Block is handed back so that a caller can go on to decode the tiles
// without a second read; success here does not yet mean that they decode.
bool ReadPicture(int entry, int pack, PackImageInfo& info, std::vector<uint8_t>& block)
{
    const uint32_t size = PackGetEntrySize(entry, pack);
    // A size of 0 counts as a missing entry and ends the work before anything is read into an
    // empty buffer.
    if (size == 0) return false;
    block.resize(size);
    if (!PackReadEntry(entry, block.data(), nullptr, pack)) return false;
    return PackImageParse(block.data(), block.size(), info) != 0;
}

// Every picture of the pack decodes tile by tile (a texture would fail on it otherwise).
bool DecodesWhole(const std::vector<uint8_t>& block)
{
    // The decoded picture is thrown away; the result of the decoding is all that counts. The
    // decoder is static, so one object serves all calls.
    PackPicture picture;
    static CDictDecoder decoder;
    return PackImageDecode(block.data(), block.size(), picture, decoder) != 0;
}

// Gives the pack's name for messages, with at least two digits: pack 7 is "DAT/pack07". The checks
// don't open a file by it; reading goes through the pack functions and the pack number.
std::string PackFile(int pack)
{
    char name[32];
    snprintf(name, sizeof name, "DAT/pack%02d", pack);
    return name;
}

void CheckFixedEntries(Checker& c)
{
    // Entries of pack 00 that the game takes by number, with the size where the
    // screen that draws it fixes one (0 = any size).
    struct Fixed {
        int entry;
        const char* what;
        PictureSize size;
    };
    // The numbers are positions in pack 00 and follow no formula. The digits, for example, skip
    // entries 3 and 12: digit 0 is entry 2, digit 1 is entry 4 and digit 9 is entry 13. A changed
    // entry number or drawing size in a screen has to be changed here too.
    static const Fixed kFixed[] = {
        {0, "outline of card picture 0, the large one", kCardPictureSize[0]},
        {1, "outline of card picture 1, the small one", kCardPictureSize[1]},
        {128, "card back", kCardPictureSize[0]},
        {2, "digit 0", {0, 0}}, {4, "digit 1", {0, 0}}, {5, "digit 2", {0, 0}}, {6, "digit 3", {0, 0}},
        {7, "digit 4", {0, 0}}, {8, "digit 5", {0, 0}}, {9, "digit 6", {0, 0}}, {10, "digit 7", {0, 0}},
        {11, "digit 8", {0, 0}}, {13, "digit 9", {0, 0}},
        {109, "tutorial pointer", {0, 0}},
        {111, "title picture", {800, 600}}, {123, "opening picture", {800, 600}},
        {487, "title button", {400, 44}}, {489, "title button", {400, 44}}, {491, "title button", {400, 44}},
        {493, "title button", {400, 44}}, {496, "title button", {400, 44}}, {497, "title button", {400, 44}},
        {498, "title button", {400, 44}}, {499, "title button", {400, 44}},
        {372, "board background", {800, 300}},
        {210, "phase panel (its half is the click rectangle of the panel out)", {264, 242}},
        {527, "phase lamp", {0, 0}}, {533, "phase lamp", {0, 0}}, {529, "phase lamp", {0, 0}},
        {531, "phase lamp", {0, 0}}, {525, "phase lamp", {0, 0}}, {523, "phase lamp", {0, 0}},
        {355, "board sprite", {0, 0}}, {356, "board sprite", {0, 0}},
        {479, "leave button", {0, 0}}, {480, "leave button", {0, 0}},
        {272, "arrow", {24, 24}}, {273, "arrow", {24, 24}}, {274, "arrow", {24, 24}},
        {376, "arrow", {24, 24}}, {377, "arrow", {24, 24}}, {378, "arrow", {24, 24}},
        {401, "card frame (drawn at a quarter)", {280, 400}},
        {195, "key cursor", {0, 0}}, {400, "battle sprite", {0, 0}},
        {211, "first-player choice", {0, 0}}, {192, "first-player choice", {0, 0}}, {359, "first-player choice", {0, 0}},
        {522, "result picture", {0, 0}}, {275, "result picture", {0, 0}}, {209, "result picture", {0, 0}},
        {513, "window frame piece", {8, 8}}, {514, "window frame piece", {8, 8}}, {515, "window frame piece", {8, 8}},
        {517, "window frame piece", {8, 8}}, {518, "window frame piece", {8, 8}}, {519, "window frame piece", {8, 8}},
        {520, "window frame piece", {8, 8}}, {521, "window frame piece", {8, 8}},
        {534, "next-page mark", {32, 16}}, {535, "window button", {64, 24}}, {536, "window button", {64, 24}},
        {337, "window button", {64, 24}}, {339, "window button", {64, 24}},
        {402, "tutorial battle picture", {0, 0}}, {403, "tutorial battle picture", {0, 0}},
    };
    for (const Fixed& f : kFixed) {
        PackImageInfo info;
        std::vector<uint8_t> block;
        // An entry that cannot be read leaves no size to compare, so it gets one report and the
        // loop goes on to the next row.
        if (!ReadPicture(f.entry, 0, info, block)) {
            c.Report(PackFile(0), 0, "entry %d (%s) is missing or not a picture", f.entry, f.what);
            continue;
        }
        if (f.size.width && (info.width != f.size.width || info.height != f.size.height))
            c.Report(PackFile(0), 0, "entry %d (%s) is %ux%u, the screen draws it at %ux%u", f.entry, f.what, info.width,
                     info.height, f.size.width, f.size.height);
    }
}

// The window's back lies under its whole frame: a piece must be clear on
// the side that faces the window's inside, or the back shows through darker
// there than anywhere else.
void CheckFramePieces(Checker& c)
{
    // Each pixel tells where its 8x8 piece sits. Piece 514 is tested at (7, 7), its bottom right
    // pixel, so it is the top left corner of the frame; 521 at (4, 7), the middle of its bottom
    // row, is the top edge; 517 at (0, 0) is the bottom right corner.
    static const struct {
        int entry;
        uint32_t x, y;  // a pixel on the inner side
    } kPieces[] = {{514, 7, 7}, {521, 4, 7}, {518, 0, 7}, {515, 7, 4}, {519, 0, 4}, {513, 7, 0}, {520, 4, 0}, {517, 0, 0}};
    for (const auto& p : kPieces) {
        PackImageInfo info;
        std::vector<uint8_t> block;
        PackPicture picture;
        static CDictDecoder decoder;
        // The order matters: ReadPicture fills block, the decoder turns it into picture, and the
        // size test then guarantees the 8x8 layout that the index into the alpha values below
        // assumes.
        if (!ReadPicture(p.entry, 0, info, block) || !PackImageDecode(block.data(), block.size(), picture, decoder) ||
            picture.width != 8 || picture.height != 8)
            continue;  // reported with the fixed entries
        // Alpha lies row by row, so (4, 7) is value 7 * 8 + 4 = 60. A picture without alpha values
        // is opaque everywhere; it counts as 255 and is reported.
        const uint8_t alpha = picture.alpha.empty() ? 255 : picture.alpha[size_t(p.y) * 8 + p.x];
        if (alpha != 0)
            c.Report(PackFile(0), 0, "entry %d (window frame piece) is not clear inside: alpha %u at (%u, %u)", p.entry,
                     unsigned(alpha), p.x, p.y);
    }
}

// from and line name whoever asks for the image, and a name found in no pack is reported there. An
// image that is found but cannot be read is a fault of the pack, so that report names the pack
// file instead.
void CheckNamedImage(Checker& c, const std::string& from, int line, const char* name)
{
    int pack = 99;
    // ResIxFind gives the entry and sets the pack it lies in; a negative result means not found,
    // and pack is not used then.
    const int entry = ResIxFind(name, &pack);
    PackImageInfo info;
    std::vector<uint8_t> block;
    if (entry < 0) c.Report(from, line, "image %s is in no pack", name);
    else if (!ReadPicture(entry, pack, info, block)) c.Report(PackFile(pack), 0, "%s (entry %d) is not a picture", name, entry);
}

void CheckPacks(Checker& c)
{
    // Pack 00 holds all the fixed entries. Without it each of them would be reported, so the check
    // stops after one message.
    if (PackGetEntryNum(0) == 0) {
        c.Report(PackFile(0), 0, "pack 00 is missing");
        return;
    }
    // Packs are taken in order up to the first one without entries.
    for (int pack = 0; pack < PACK_NUM && PackGetEntryNum(pack); ++pack) {
        const StrControl& names = ResIxGetList(pack);
        // Name number e belongs to entry number e, so a count that differs means that names and
        // pictures may no longer match.
        if (static_cast<uint32_t>(names.GetStringNum()) != PackGetEntryNum(pack))
            c.Report(PackFile(pack) + ".fnp", 0, "%d names for %u entries", names.GetStringNum(), PackGetEntryNum(pack));
        for (uint32_t e = 0; e < PackGetEntryNum(pack); ++e) {
            // GetLine can give null when the name list is shorter than the pack. Entries without a
            // .bmp name are passed over here, as they need not be pictures; the ones the game
            // takes by number are still read in CheckFixedEntries.
            const char* name = names.GetLine(static_cast<int>(e));
            if (!name || !strstr(name, ".bmp")) continue;
            PackImageInfo info;
            std::vector<uint8_t> block;
            // Two stages are needed: an entry can parse as a picture and still fail while its
            // tiles are decoded.
            if (!ReadPicture(static_cast<int>(e), pack, info, block) || !DecodesWhole(block))
                c.Report(PackFile(pack), 0, "entry %u (%s) does not decode as a picture", e, name);
        }
    }
    CheckFixedEntries(c);
    CheckFramePieces(c);
    // These images are asked for by code and not by a table, so "input", "card list" and the like
    // stand in the file's place in the message and the line is 0. The numbers make Mu_cursor01.bmp
    // to Mu_cursor04.bmp.
    for (int i = 1; i <= 4; ++i) {
        char name[32];
        snprintf(name, sizeof name, "Mu_cursor%02d.bmp", i);
        CheckNamedImage(c, "input", 0, name);
    }
    CheckNamedImage(c, "card list", 0, "cardbgsmall.bmp");
    CheckNamedImage(c, "card list", 0, "pack_01.bmp");
    for (int npc = kNpcFirst; npc <= kNpcLast; ++npc) {
        char name[32];
        // Faces 1 to 3 are the reactions' and the battle's; 0 the calm one.
        for (int face = 0; face <= 3; ++face) {
            snprintf(name, sizeof name, "kaomado%02d_%02d.bmp", npc, face);
            CheckNamedImage(c, "opponent faces", 0, name);
        }
        snprintf(name, sizeof name, "chimei%03d.bmp", npc);
        CheckNamedImage(c, "intermission", 0, name);
        snprintf(name, sizeof name, "bg%03d.bmp", npc);
        CheckNamedImage(c, "intermission", 0, name);
    }
}

// ---------------------------------------------------------------------------
// Cards
// ---------------------------------------------------------------------------

// The tile grid of a picture: a card texture takes its alpha from the
// outline's tile of the same number, so both need the same one.
struct Grid {
    // The tile size belongs to the comparison, as two pictures of equal size can be cut
    // differently. 280x400 makes 5x7 tiles of 64 but 3x4 tiles of 128, so tile 3 would cover
    // another part of the card in each.
    uint32_t width = 0, height = 0, tileSize = 0;
    bool operator==(const Grid& o) const { return width == o.width && height == o.height && tileSize == o.tileSize; }
};

Grid GridOf(const PackImageInfo& info) { return {info.width, info.height, info.tileSize}; }

std::string Describe(const Grid& g)
{
    char text[96];
    // Partly filled tiles at the right and bottom edge count as whole ones, hence the rounding up:
    // 280 pixels in tiles of 64 give (280 + 63) / 64 = 5 columns. A tile size of 0 gives 0 columns
    // instead of a division by zero.
    const uint32_t columns = g.tileSize ? (g.width + g.tileSize - 1) / g.tileSize : 0;
    const uint32_t rows = g.tileSize ? (g.height + g.tileSize - 1) / g.tileSize : 0;
    snprintf(text, sizeof text, "%ux%u in tiles of %u (%ux%u)", g.width, g.height, g.tileSize, columns, rows);
    return text;
}

// Mismatches are collected first and reported after the last card, because whether the picture or
// the outline gets the blame depends on how many pictures disagree.
struct GridMismatch {
    std::string file;
    uint32_t entry;
    uint16_t cardNo;
    Grid grid;
};

// Checks the card rows first, then both pictures of each card against size and outline, and last
// the starter deck through the game's own deck check. The table must have been set up before the
// call.
void CheckCards(Checker& c)
{
    const char* file = "DAT/card000";
    // Without cards nothing below has anything to look at, and each default card would be reported
    // as missing.
    if (GlobalGetCardNum() == 0) {
        c.Report(file, 0, "the card table is empty");
        return;
    }
    for (int no = 1; no <= DEFAULT_OWNCARD_NUM; ++no)
        if (!GlobalFindCard(static_cast<uint16_t>(no), 1)) c.Report(file, 0, "card %d of category 1 is missing", no);

    // The outline images give the card pictures their alpha tile by tile, so
    // each picture must lie in its outline's tile grid (or is drawn square).
    Grid outline[2];
    // An outline that cannot be read was already reported by CheckPacks. Here it merely turns the
    // grid comparison off for its kind.
    bool haveOutline[2] = {};
    for (int kind = 0; kind < 2; ++kind) {
        PackImageInfo info;
        std::vector<uint8_t> block;
        haveOutline[kind] = ReadPicture(kind, 0, info, block);
        if (haveOutline[kind]) outline[kind] = GridOf(info);
    }
    std::vector<GridMismatch> offGrid[2];
    size_t pictureCount[2] = {};
    std::set<uint32_t> pictures[2];
    for (int i = 0; i < GlobalGetCardNum(); ++i) {
        const CARDDATA* card = GlobalGetCardByIx(static_cast<uint32_t>(i));
        // The picture set is the last digit of the file name: set 0 is DAT/card000, set 1 is
        // DAT/card001.
        const std::string where = std::string("DAT/card00") + std::to_string(card->pictSet);
        if (!card->name[0]) c.Report(where, 0, "card %u has no name", card->cardNo);
        if (card->kind > CARD_KIND_BREAK) c.Report(where, 0, "card %u has kind %u", card->cardNo, card->kind);
        if (card->faction >= kFactionNum) c.Report(where, 0, "card %u has faction %u", card->cardNo, card->faction);
        if (card->category != 1) c.Report(where, 0, "card %u has category %u", card->cardNo, card->category);
        // Picture numbers start again in each set, so duplicates are looked for per set: number 5
        // may occur once in set 0 and once in set 1. insert tells through second whether the
        // number was new. The mask keeps the index inside the two-element array.
        if (!pictures[card->pictSet & 1].insert(card->pictIx).second)
            c.Report(where, 0, "card %u shares picture %u with another card", card->cardNo, card->pictIx);
        const std::string dat = where + ".dat";
        // The small pictures of a set follow all of its large ones. In a set of 100 cards, picture
        // 5 has its large image in entry 5 and its small one in entry 105. That entry number is
        // worked out for the messages; the reading functions take the picture number and the kind.
        const uint32_t setCount = CardTableGet().headers[card->pictSet & 1].wCardNum;
        for (int kind = 0; kind < 2; ++kind) {
            const uint32_t entry = card->pictIx + (kind ? setCount : 0);
            const PictureSize want = kCardPictureSize[kind];
            const uint32_t size = CardReadSize(card->pictSet, card->pictIx, kind);
            std::vector<uint8_t> block(size);
            PackImageInfo info;
            // The size is tested first, so a missing picture is reported without a read into the
            // empty buffer. The parse comes last, as it needs the bytes that CardReadPtr puts
            // there.
            if (!size || !CardReadPtr(card->pictSet, card->pictIx, block.data(), nullptr, kind) ||
                !PackImageParse(block.data(), block.size(), info)) {
                c.Report(dat, 0, "entry %u (card %u, picture %d) cannot be read", entry, card->cardNo, kind);
                continue;
            }
            // A card picture takes its transparency from the outline, so it must hold a single
            // plane. The picture is still looked at further, and its size and grid can add reports
            // of their own.
            if (info.planes != 1)
                c.Report(dat, 0, "entry %u (card %u, picture %d) has its own alpha plane", entry, card->cardNo, kind);
            if (info.width != want.width || info.height != want.height) {
                c.Report(dat, 0, "entry %u (card %u, picture %d) is %ux%u, the %s picture is %ux%u", entry,
                         card->cardNo, kind, info.width, info.height, kCardPictureName[kind], want.width, want.height);
                // A picture of the wrong size could not match the grid either. Leaving here avoids
                // a second report for the same cause and keeps it out of pictureCount.
                continue;
            }
            // Counts the pictures of the right size whether or not their grid fits. The choice of
            // whom to blame compares the mismatches with this number.
            ++pictureCount[kind];
            if (haveOutline[kind] && !(GridOf(info) == outline[kind]))
                offGrid[kind].push_back({dat, entry, card->cardNo, GridOf(info)});
        }
    }
    // When every picture of a kind that has its size is off its outline's
    // grid, the outline is the odd one; otherwise each picture that is.
    for (int kind = 0; kind < 2; ++kind) {
        const auto& off = offGrid[kind];
        if (off.empty()) continue;
        // With 200 pictures of the right size and 200 mismatches, the outline gets a single report
        // that shows the first picture as an example. With 3 mismatches out of 200, those three
        // pictures are reported. A lone picture proves nothing about its outline, hence the test
        // for more than one.
        if (off.size() == pictureCount[kind] && off.size() > 1) {
            c.Report(PackFile(0), 0,
                     "entry %d (outline of card picture %d) is %s, none of its %zu pictures is: the first, %s entry %u, is %s",
                     kind, kind, Describe(outline[kind]).c_str(), off.size(), off[0].file.c_str(), off[0].entry,
                     Describe(off[0].grid).c_str());
            continue;
        }
        for (const GridMismatch& m : off)
            c.Report(m.file, 0, "entry %u (card %u, picture %d) is %s, its outline (%s entry %d) %s", m.entry, m.cardNo,
                     kind, Describe(m.grid).c_str(), PackFile(0).c_str(), kind, Describe(outline[kind]).c_str());
    }

    // The starter deck, with the default owned counts, must be a valid main deck.
    USERDATA saved = g_UserData;
    // The deck check gets a pointer to the deck alone, so the owned counts are put where the game
    // keeps them, in g_UserData. It starts from an empty user so that nothing else in it can
    // affect the result. The copy in saved must be put back on every way out.
    g_UserData = USERDATA();
    memcpy(g_UserData.byOwnCard, g_DefaultOwnCard, DEFAULT_OWNCARD_NUM);
    for (int i = 0; i < STARTER_DECK_ENTRY_NUM; ++i)
        g_UserData.deck[0].entry[i] = {g_StarterDeck[i].cardNo, STARTER_DECK_CATEGORY, g_StarterDeck[i].num};
    // A code of 0 means that the deck is valid; any other value is printed as the deck check gave
    // it.
    if (const int code = GlobalCheckDeck(&g_UserData.deck[0]))
        c.Report(file, 0, "the starter deck fails the deck check (code %d)", code);
    g_UserData = saved;
}

// The tutorial plays fixed decks by a script: the cards it picks must allow
// each scripted play, or the lesson stops at a click that does nothing.
void CheckTutorialCards(Checker& c)
{
    // The result is null when the number is not in the table. All tutorial cards are looked up in
    // category 1.
    auto card = [](uint16_t no) { return GlobalFindCard(no, 1); };
    // One common bit in either mask is enough: 6 and 4 share bit 2. Two cards with no bits set
    // share nothing.
    auto shareIcon = [](const CARDDATA* a, const CARDDATA* b) {
        return (a->iconMask0 & b->iconMask0) || (a->iconMask1 & b->iconMask1);
    };
    // A break card may go on a character that is unnamed when it is, or has its name.
    auto nameFits = [](const CARDDATA* brk, const CARDDATA* chara) { return brk->nameId == chara->nameId; };
    // Its decks and the deck lesson's cards as the game holds them, and its two large cards.
    std::set<uint16_t> used = {1, 209};
    // Each list ends at an entry with card number 0, so these arrays must keep that last entry.
    // The set removes repeats, and a missing card is reported once however many lists use it.
    for (const DECKENTRY* list : {g_TutorialHumanDeck, g_TutorialCpuDeck, g_TutorialIllustration})
        for (const DECKENTRY* e = list; e->cardNo; ++e) used.insert(e->cardNo);
    for (uint16_t no : used)
        if (!card(no)) c.Report("DAT/card000", 0, "the tutorial's card %u is missing", no);
    const CARDDATA *c1 = card(1), *c19 = card(19), *c26 = card(26), *c42 = card(42), *c82 = card(82), *c139 = card(139),
                   *c149 = card(149), *c156 = card(156), *c209 = card(209);
    // The conditions below are all worked out when the rules array is built, not when the loop
    // reaches them, so a single null pointer among these cards has to end the check here.
    if (!c1 || !c19 || !c26 || !c42 || !c82 || !c139 || !c149 || !c156 || !c209) return;
    // Each text states what must be true, not what is wrong, and is printed when its condition
    // fails. A rule that needs a card not yet listed above also needs that card in the null test.
    const struct {
        bool holds;
        const char* what;
    } rules[] = {
        {c1->kind == CARD_KIND_CHARACTER, "card 1 (the lesson's large character) is a character"},
        {c82->kind == CARD_KIND_CHARACTER && c82->faction == 1 && c82->mental == 1,
         "card 82 is a character of faction 1 with mental power 1 (set on area 4, moves on with one power card)"},
        {c156->kind == CARD_KIND_CHARACTER && c156->faction == 3 && c156->mental == 0,
         "card 156 is a character of faction 3 with mental power 0 (set on area 6, moves on without power cards)"},
        {c209->kind == CARD_KIND_BREAK && c209->faction == 1 && c209->cost == 1 && c209->factor == 1,
         "card 209 is a break card of faction 1 with cost 1 and required factor 1 (paid by card 82's power card)"},
        {shareIcon(c209, c156) && nameFits(c209, c156), "card 209 can break card 156 (a class icon and the name in common)"},
        {c209->mental >= 2 && c209->drawBonus >= 1, "card 209 takes two power cards and has a draw bonus"},
        {c209->attack == 3, "card 209 attacks for 3 (three damage flips)"},
        {c209->attack > c26->endurance && c26->attack <= c209->endurance,
         "card 209 destroys the guard 26 and survives it"},
        {c26->kind == CARD_KIND_CHARACTER && c26->faction == 0 && c26->mental == 1,
         "card 26 is a character of faction 0 with mental power 1"},
        {c19->kind == CARD_KIND_CHARACTER && c19->faction == 0 && c19->nameId == 0,
         "card 19 is an unnamed character of faction 0 (its damage flip returns it to its area)"},
        {c42->kind == CARD_KIND_BREAK && c42->faction == 0 && c42->mental == 0 && c42->cost == 0 && c42->factor <= 1,
         "card 42 is a break card of faction 0 with mental power 0, no cost and at most one required factor"},
        {shareIcon(c42, c19) && nameFits(c42, c19), "card 42 can break card 19"},
        {c139->kind == CARD_KIND_CHARACTER && c139->faction == 2 && c139->mental == 1 && c139->nameId == 0,
         "card 139 is an unnamed character of faction 2 with mental power 1"},
        {c149->kind == CARD_KIND_BREAK, "card 149 is a break card (the first damage flip)"},
    };
    for (const auto& r : rules)
        if (!r.holds) c.Report("DAT/card000", 0, "tutorial: %s", r.what);
}

// ---------------------------------------------------------------------------
// Tables
// ---------------------------------------------------------------------------

bool LoadTable(Checker& c, const char* path, CCsvTool& table)
{
    // A table that cannot be read gives one report, and the caller skips its rows. The opponents'
    // deck files don't come through here, as they are loaded with a key.
    if (!table.LoadFromFile(path, 1)) {
        c.Report(path, 0, "cannot be read");
        return false;
    }
    return true;
}

const char* Cell(const CCsvTool& t, int line, int column)
{
    // A column beyond the table or a cell the table does not give becomes an empty string, so
    // callers can compare and index the result without a null test. The line is not tested here:
    // it must lie from 0 to GetStringNum() - 1.
    const char* s = column < t.GetColumnNum() ? t.GetCellStr(line, column) : nullptr;
    return s ? s : "";
}

// The table must hold exactly this set of keys: rows with a key not listed, a key that occurs
// twice and a key without a row are all reported.
void CheckWeights(Checker& c)
{
    static const char* const kKeys[] = {
        "CPUINFL_EXIST_GUARD", "CPUINFL_CHK_CPU_DECK_REST", "CPUINFL_CHK_CPU_LIFE_REST_UNDER_M2",
        "CPUINFL_CHK_RANDOM_0_M1", "CPUINFL_CHK_RANDOM_FIRST", "CPUINFL_GSQ_1SIDEWIN", "CPUINFL_GSQ_IS_ACE",
        "CPUINFL_GSQ_MAIN_F_IS_OVER_5", "CPUMAIN_CSQ_MAIN_INFL_EXIST", "CPUMAIN_CSQ_ACE_IS_RULE",
        "CPUMAIN_CSQ_MAIN_F_IS_OVER_5", "CPUMAIN_CSQ_NOT_MAIN_IS_INFL", "CPUMAIN_MAIN_RANDOM_TO_BRKSQ",
        "CPUMAIN_MAIN_RANDOM_TO_BRKSQ040902", "CPUMAIN_MAIN_RANDOM_BEFORE_ATKSQ", "CPUMAIN_AGGLATK_RANDOM_TO_ATK",
        "CPUENMAIN_ATK_RANDOM_FROM_DMGCHK", "CPUENMAIN_ATK_RANDOM_FROM_GUARDCHK"};
    const char* path = "DAT/cpuThWeight.csv";
    CCsvTool t;
    if (!LoadTable(c, path, t)) return;
    std::map<std::string, int> seen;
    for (int i = 0; i < t.GetStringNum(); ++i) {
        const std::string key = Cell(t, i, 0);
        bool number;
        const long percent = LeadingNumber(Cell(t, i, 1), &number);
        // A row with neither key nor value is a blank line and is passed over. A row with just one
        // of them goes on and is reported.
        if (key.empty() && !Cell(t, i, 1)[0]) continue;
        bool known = false;
        for (const char* k : kKeys) known |= key == k;
        if (!known) c.Report(path, i + 1, "unknown key '%s'", key.c_str());
        else if (!seen.emplace(key, i + 1).second) c.Report(path, i + 1, "key %s repeats line %d", key.c_str(), seen[key]);
        if (!number || percent < 0 || percent > 100) c.Report(path, i + 1, "percent '%s' is not 0 to 100", Cell(t, i, 1));
    }
    // An absent key has no line to point to, so the report names the whole file. This can be known
    // only after the last row.
    for (const char* k : kKeys)
        if (!seen.count(k)) c.Report(path, 0, "key %s is missing", k);
}

// "LB" and a decimal number: the category-1 cards of the acquisition table.
bool ParseCardCell(const char* cell, uint16_t& no)
{
    // "LB0123" gives 123, as the digits are read as decimal despite the leading zero. "LB" alone,
    // 0 and anything above 65535 are refused, so the value fits the 16-bit card number. On failure
    // no is left as it was and must not be read.
    if (strncmp(cell, "LB", 2) != 0) return false;
    bool number;
    const long v = LeadingNumber(cell + 2, &number);
    if (!number || v < 1 || v > 65535) return false;
    no = static_cast<uint16_t>(v);
    return true;
}

// The last column names the card and column n holds its code for opponent n. The rows are turned
// into cards once, and each opponent's column is then counted against them.
void CheckCardGet(Checker& c)
{
    const char* path = "DAT/cardget.csv";
    CCsvTool t;
    if (!LoadTable(c, path, t)) return;
    // The most cards of each rarity one win can give (damage 10).
    static const int kMost[3] = {10, 7, 4};
    // In the same order as kMost: index 0 is "0c" with at least 10 cards, index 1 is "1u" with 7
    // and index 2 is "2r" with 4.
    static const char* const kCodes[3] = {"0c", "1u", "2r"};
    const int cardColumn = t.GetColumnNum() - 1;
    // The card column must lie beyond column 5, or it would be read as an opponent's column too.
    // With column 0 in front, that makes at least 7 columns.
    if (cardColumn <= kNpcLast) {
        c.Report(path, 0, "needs a column for each opponent 1 to %d before the card column", kNpcLast);
        return;
    }
    // Every card row must name a card of the card table.
    std::vector<const CARDDATA*> cards(static_cast<size_t>(t.GetStringNum()), nullptr);
    // The list has one place per line of the file, so its index doubles as the line index. Comment
    // lines and rows without a valid card keep null there and are passed over later.
    for (int i = 0; i < t.GetStringNum(); ++i) {
        uint16_t no;
        if (StrControl::IsCommentLine(t.GetLine(i))) continue;
        // The lookup runs after a successful parse, so no holds a value by then.
        cards[static_cast<size_t>(i)] = ParseCardCell(Cell(t, i, cardColumn), no) ? GlobalFindCard(no, 1) : nullptr;
        if (!cards[static_cast<size_t>(i)])
            c.Report(path, i + 1, "'%s' is not a card of the card table", Utf8(Cell(t, i, cardColumn)).c_str());
    }
    for (int npc = kNpcFirst; npc <= kNpcLast; ++npc) {
        int count[3] = {};
        std::set<std::string> rareNames;
        std::vector<std::pair<int, const CARDDATA*>> specials;
        for (int i = 0; i < t.GetStringNum(); ++i) {
            const CARDDATA* card = cards[static_cast<size_t>(i)];
            const char* cell = Cell(t, i, npc);
            // An empty cell means that this opponent does not give the card.
            if (!card || !cell[0]) continue;
            int rarity = -1;
            // The first two bytes decide, so a cell may carry more text after its code.
            for (int r = 0; r < 3; ++r)
                if (!strncmp(cell, kCodes[r], 2)) rarity = r;
            if (rarity >= 0) {
                ++count[rarity];
                if (rarity == 2) rareNames.insert(card->name);
            } else if (!strcmp(cell, "＊")) {
                // Kept for later, because the rare card with the same name may stand further down
                // in the table. The line is stored with it for the report.
                specials.emplace_back(i + 1, card);
            } else {
                c.Report(path, i + 1, "opponent %d: '%s' is no rarity code", npc, Utf8(cell).c_str());
            }
        }
        // An opponent with 3 rare cards is reported, since a win at damage 10 can ask for 4.
        for (int r = 0; r < 3; ++r)
            if (count[r] < kMost[r])
                c.Report(path, 0, "opponent %d has %d \"%s\" cards, a win at damage 10 can ask for %d", npc, count[r],
                         kCodes[r], kMost[r]);
        if (specials.empty()) c.Report(path, 0, "opponent %d has no same-name card", npc);
        // Cards are matched by the text of their names, not by number: a same-name card needs at
        // least one "2r" card of this opponent with an equal name.
        for (const auto& [line, card] : specials)
            if (!rareNames.count(card->name))
                c.Report(path, line, "opponent %d: same-name card %u has the name of none of its rare cards", npc,
                         card->cardNo);
    }
    // A card listed twice would be drawn as two candidates of one column.
    std::map<uint16_t, int> lines;
    for (int i = 0; i < t.GetStringNum(); ++i) {
        uint16_t no;
        if (StrControl::IsCommentLine(t.GetLine(i)) || !ParseCardCell(Cell(t, i, cardColumn), no)) continue;
        if (!lines.emplace(no, i + 1).second) c.Report(path, i + 1, "card %u repeats line %d", no, lines[no]);
    }
}

void CheckIllustrators(Checker& c)
{
    // The number in the file name is the picture set, so iln000.csv lists cards of set 0 and
    // iln001.csv those of set 1. A set whose file cannot be read is skipped and the other is still
    // checked.
    for (int set = 0; set < 2; ++set) {
        char path[32];
        snprintf(path, sizeof path, "DAT/iln%03d.csv", set);
        CCsvTool t;
        if (!LoadTable(c, path, t)) continue;
        for (int i = 0; i < t.GetStringNum(); ++i) {
            const long category = LeadingNumber(Cell(t, i, 0));
            const long no = LeadingNumber(Cell(t, i, 1));
            const CARDDATA* card = GlobalFindCard(static_cast<uint16_t>(no), static_cast<uint16_t>(category));
            // The lookup gets the numbers cut to 16 bits, where -65535 would turn into card 1.
            // Testing the full values for being too low keeps such a row from passing. A cell
            // without digits reads as 0 and is caught the same way.
            if (!card || no < 1 || category < 0) c.Report(path, i + 1, "card %ld of category %ld is not in the card table", no, category);
            else if (card->pictSet != set) c.Report(path, i + 1, "card %ld has its pictures in set %u", no, card->pictSet);
            // The limit is in bytes, and a two-byte character counts twice: 22 bytes hold 11
            // full-width characters.
            if (!Cell(t, i, 2)[0]) c.Report(path, i + 1, "no illustrator name");
            else if (strlen(Cell(t, i, 2)) > 22) c.Report(path, i + 1, "illustrator name longer than 22 bytes");
        }
    }
}

void CheckStaff(Checker& c)
{
    const char* path = "DAT/staff.dat";
    StrControl lines;
    if (!lines.LoadFromFile(path, 1)) {
        c.Report(path, 0, "cannot be read");
        return;
    }
    long previous = 0;
    for (int i = 0; i < lines.GetStringNum() && lines.GetLine(i)[0]; ++i) {
        bool number;
        const long t = LeadingNumber(lines.GetLine(i), &number);
        // Times must rise strictly and start above 0. Of 5, 9, 9 the third is reported, as it does
        // not come after the second. The value is taken over even from a bad row, and the next row
        // is measured against it.
        if (!number || t <= previous) c.Report(path, i + 1, "time '%s' does not follow %ld", lines.GetLine(i), previous);
        previous = t;
        char name[32];
        snprintf(name, sizeof name, "staff_%02d.bmp", i);
        CheckNamedImage(c, path, i + 1, name);
    }
}

// A keyed file must decode to Shift-JIS text: no control bytes but line ends
// and tabs, no lead byte without its trail byte.
bool IsText(const std::vector<uint8_t>& bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i) {
        const uint8_t b = bytes[i];
        if (b < 0x20 && b != '\r' && b != '\n' && b != '\t') return false;
        // A lead byte as the last byte of the file fails, as does one followed by a byte below
        // 0x40 or by 0x7F. The trail byte is then skipped so that it is not judged as a character
        // of its own; many trail bytes would pass as lead bytes.
        if (PlatIsSjisLead(b)) {
            if (i + 1 >= bytes.size() || bytes[i + 1] < 0x40 || bytes[i + 1] == 0x7F) return false;
            ++i;
        }
    }
    return true;
}

// For each opponent, tests the decoding, reads the card rows as a deck, applies the deck rules and
// then looks for the two headed parts, the ace cards and the main faction. An unreadable or
// undecodable file is skipped and the next opponent is still checked.
void CheckCpuDecks(Checker& c)
{
    const char* key = DataKeyGet();
    for (int npc = kNpcFirst; npc <= kNpcLast; ++npc) {
        char path[32];
        snprintf(path, sizeof path, "DAT/cpudeck%02d.dat", npc);
        std::vector<uint8_t> bytes;
        if (!PlatReadWholeFile(path, bytes)) {
            c.Report(path, 0, "cannot be read");
            continue;
        }
        const size_t keyLen = strlen(key);
        // The key is repeated over the file: with a key of 8 bytes, byte 8 meets key byte 0 again.
        // This copy serves the text test alone. A wrong key thus gives one clear report instead of
        // a bad row for each line; the table below reads the file again with the same key.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] ^= static_cast<uint8_t>(key[i % keyLen]);
        if (!IsText(bytes)) {
            c.Report(path, 0, "does not decode to text with the data-file key");
            continue;
        }
        CCsvTool t;
        if (!t.LoadFromFile(path, key, 1)) {
            c.Report(path, 0, "cannot be read as a keyed table");
            continue;
        }
        DECKDATA deck{};
        int entries = 0, total = 0;
        // The second limit keeps the rows within DECK_CARD_NUM, so that a long table cannot write
        // past the deck's entries.
        for (int i = 0; i < t.GetStringNum() && i < DECK_CARD_NUM; ++i) {
            const long no = LeadingNumber(Cell(t, i, 0));
            // Card number 0 ends the deck part. A heading or an empty line also reads as 0, so the
            // ace and faction parts can follow directly.
            if (no == 0) break;
            const long category = LeadingNumber(Cell(t, i, 1));
            const long copies = LeadingNumber(Cell(t, i, 2));
            if (!GlobalFindCard(static_cast<uint16_t>(no), static_cast<uint16_t>(category)))
                c.Report(path, i + 1, "card %ld of category %ld is not in the card table", no, category);
            if (copies < 1 || copies > DECK_NAME_LIMIT) c.Report(path, i + 1, "%ld copies", copies);
            // Rows with an unknown card or a bad number of copies are still taken in, so the total
            // and the ace check work on the deck as the file gives it.
            deck.entry[entries++] = {static_cast<uint16_t>(no), static_cast<uint16_t>(category), static_cast<uint16_t>(copies)};
            total += static_cast<int>(copies);
        }
        if (total != DECK_CARD_NUM) c.Report(path, 0, "the deck holds %d cards, not %d", total, DECK_CARD_NUM);
        // The name limit, counted the way the deck check counts it: by name text.
        std::map<std::string, int> names;
        // Different cards can bear the same name, and their copies add up: two cards of one name
        // with 2 copies each count as 4. Cards that are not in the table have no name to count and
        // were reported with their row.
        for (int i = 0; i < entries; ++i)
            if (const CARDDATA* card = GlobalFindCard(deck.entry[i].cardNo, deck.entry[i].category))
                names[card->name] += deck.entry[i].num;
        for (const auto& [name, n] : names)
            if (n > DECK_NAME_LIMIT) c.Report(path, 0, "%d copies of the name %s", n, Utf8(name.c_str()).c_str());

        // Both headings are looked for in the whole table and may stand in either order. The first
        // match counts, and -1 means not found.
        int aceLine = -1, factionLine = -1;
        for (int i = 0; i < t.GetStringNum(); ++i) {
            if (aceLine < 0 && !strcmp(Cell(t, i, 0), "エースブレイク")) aceLine = i;
            if (factionLine < 0 && !strcmp(Cell(t, i, 0), "メイン勢力")) factionLine = i;
        }
        int aces = 0;
        // The rows start right below the heading and end at the first one without a card number.
        // Without a heading aceLine is -1, and the test in the loop condition keeps the loop from
        // reading the table from its first line.
        for (int i = aceLine + 1; aceLine >= 0 && i < t.GetStringNum(); ++i) {
            const long no = LeadingNumber(Cell(t, i, 0));
            if (no == 0) break;
            const long category = LeadingNumber(Cell(t, i, 1));
            bool inDeck = false;
            // An ace must match a deck row in both number and category.
            for (int e = 0; e < entries; ++e) inDeck |= deck.entry[e].cardNo == no && deck.entry[e].category == category;
            if (!inDeck) c.Report(path, i + 1, "ace %ld is not one of the deck's cards", no);
            ++aces;
        }
        if (aces == 0) c.Report(path, 0, "no ace cards (a line \"エースブレイク\" followed by card rows)");
        if (aces >= 40) c.Report(path, 0, "%d ace cards, at most 39", aces);
        bool faction = false;
        // The test of factionLine comes before Cell, which must not be asked for line -1.
        for (const char* f : kFactionNames) faction |= factionLine >= 0 && !strcmp(Cell(t, factionLine, 1), f);
        // The sum serves both cases: without a heading it is -1 + 1 = 0, which Report prints
        // without a line; otherwise it is the heading's line counted from 1.
        if (!faction) c.Report(path, factionLine + 1, "no main faction (a line \"メイン勢力\" and a faction name)");
    }
}

// ---------------------------------------------------------------------------
// Sounds
// ---------------------------------------------------------------------------

uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

void CheckWave(Checker& c, const char* path)
{
    std::vector<uint8_t> b;
    if (!PlatReadWholeFile(path, b)) {
        c.Report(path, 0, "is missing");
        return;
    }
    // The size is tested first, so the two comparisons stay within the 12 bytes of the header.
    if (b.size() < 12 || memcmp(b.data(), "RIFF", 4) || memcmp(b.data() + 8, "WAVE", 4)) {
        c.Report(path, 0, "is not a RIFF WAVE file");
        return;
    }
    bool format = false, data = false;
    // Walks from chunk to chunk after the 12-byte header. The condition guarantees a whole chunk
    // header of 8 bytes, a name of 4 and a size of 4, before either is read.
    for (size_t at = 12; at + 8 <= b.size();) {
        const uint32_t size = U32(&b[at + 4]);
        // The size is compared with what is left of the file instead of being added to the
        // position: at + 8 is known to fit, so the subtraction cannot wrap, while a huge size
        // could make a sum do so.
        if (size > b.size() - at - 8) {
            c.Report(path, 0, "chunk at %zu runs past the end", at);
            return;
        }
        // The first two bytes of the chunk are the format tag, lowest byte first, and 1 is plain
        // PCM. The test for 16 bytes comes first, so the tag is not read from a chunk too short to
        // hold it.
        if (!memcmp(&b[at], "fmt ", 4)) format = size >= 16 && b[at + 8] == 1 && b[at + 9] == 0;
        if (!memcmp(&b[at], "data", 4)) data = size > 0;
        // RIFF chunks start at even positions: a chunk of 5 bytes is followed by one filling byte,
        // so the step is 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    if (!format || !data) c.Report(path, 0, "has no PCM format chunk or no samples");
}

void CheckSounds(Checker& c)
{
    char path[32];
    // Effects the game plays by number: 1 and 2 (tutorial, card moves), 3 and
    // 5 (the match's end), 6 and 7 (message boxes and the start-up list).
    for (int n : {1, 2, 3, 5, 6, 7}) {
        snprintf(path, sizeof path, "SND/orv_%03d.wav", n);
        CheckWave(c, path);
    }
    // Every effect needs its copy for a lost buffer.
    for (int n = 1; n < 1000; ++n) {
        snprintf(path, sizeof path, "SND/orv_%03d.wav", n);
        // Goes by the files that are there, from 001 to 999, and so covers effects beyond the
        // fixed list above. An effect that is absent needs no copy.
        if (!PlatFileExists(path)) continue;
        snprintf(path, sizeof path, "SND/dse_%03d.wav", n);
        CheckWave(c, path);
    }
    for (int npc = kNpcFirst; npc <= kNpcLast; ++npc) {
        snprintf(path, sizeof path, "SND/jin_%02d.wav", npc);
        CheckWave(c, path);
    }
    static const uint8_t kAsfHeader[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                           0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
    // Five tracks with fixed numbers, then one for each opponent: msc_51.wma to msc_55.wma and
    // msc_01.wma to msc_05.wma.
    std::vector<int> tracks = {51, 52, 53, 54, 55};
    for (int npc = kNpcFirst; npc <= kNpcLast; ++npc) tracks.push_back(npc);
    for (int n : tracks) {
        snprintf(path, sizeof path, "SND/msc_%02d.wma", n);
        std::vector<uint8_t> b;
        // Just the first 16 bytes are compared; the music itself is not decoded.
        if (!PlatReadWholeFile(path, b)) c.Report(path, 0, "is missing");
        else if (b.size() < 16 || memcmp(b.data(), kAsfHeader, 16)) c.Report(path, 0, "is not a Windows Media file");
    }
}

}  // namespace

namespace {

// Sets up the game's modules in order, runs the checks on them and takes them down in reverse.
// Returns 2 for a wrong call, 1 for a problem or a failed start, and 0 when nothing was reported.
int DataCheck(int argc, char** argv)
{
    if (argc != 1) {
        fprintf(stderr, "usage: orvtool data-check %s\n", g_DataCheckVerb.usage);
        return 2;
    }
    // The checks name their files relative to the program folder, as in "DAT/staff.dat", so the
    // folder must be set before the first of them is opened.
    PlatSetProgramFolder(argv[0]);
    // The memory is created before the packs are set up and released after them, and the card
    // table lives inside that span. Keep this nesting when a step is added.
    if (!g_Memory.Create(32 * 1024 * 1024)) {
        fprintf(stderr, "orvtool: no memory\n");
        return 1;
    }
    Checker c;
    // Without the pack tables the picture, card and table checks are left out. The sounds are
    // separate files and are checked in either case.
    if (!PackSetup()) {
        c.Report("DAT", 0, "the pack header tables cannot be read (the game would end at start)");
    } else {
        // The card checks, and the table checks that look up cards, need this table, so it comes
        // before them and is released after the last one.
        CardTableSetup();
        CheckPacks(c);
        CheckCards(c);
        CheckTutorialCards(c);
        CheckWeights(c);
        CheckCardGet(c);
        CheckIllustrators(c);
        CheckStaff(c);
        CheckCpuDecks(c);
        // The text goes through "%s" because it can contain words from the checked files, and a
        // percent sign in it would be taken as a format. The story check and the form check share
        // this function.
        const FormReportProc formReport = [&c](const std::string& file, int line, const std::string& text) {
            c.Report(file, line, "%s", text.c_str());
        };
        EvsCheckStory(
            [&c](int line, int column, const std::string& text) {
                // A column of 0 or less means that none is known, and the message leaves it out.
                if (column > 0) c.Report(EVS_SCRIPT_PATH, line, "column %d: %s", column, text.c_str());
                else c.Report(EVS_SCRIPT_PATH, line, "%s", text.c_str());
            },
            formReport);
        CheckForms(argv[0], formReport);
        CardTableRelease();
    }
    CheckSounds(c);
    PackRelease();
    g_Memory.Release();
    // The total is printed only when there was a problem.
    if (c.problems) printf("%d problem%s\n", c.problems, c.problems == 1 ? "" : "s");
    return c.problems ? 1 : 0;
}

}  // namespace

// DataCheck prints the usage text itself after "orvtool data-check", so it begins with the
// argument and does not repeat the verb.
const OrvVerb g_DataCheckVerb = {
    "data-check", "DIR\n    reads the program folder DIR the way the game does and reports every problem with\n"
                  "    its file and line: missing or misshapen pictures and fixed pack entries, cards\n"
                  "    missing from the card table, keyed files that do not decode, table rows of the\n"
                  "    wrong shape, decks that break the deck rules, missing sounds, forms that do not\n"
                  "    load or name what the game cannot find. Exit status 1 when there is any problem.",
    DataCheck};
