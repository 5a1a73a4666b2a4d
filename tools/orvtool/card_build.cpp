// card-build: the card files of one card set from a table of card records and their pictures.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Gloabel.h"
#include "csvTool.h"
#include "plat_file.h"
#include "plat_text.h"
#include "toolCommon.h"
#include "verbs.h"

namespace fs = std::filesystem;

namespace {

// A CSV column: the record field it fills and the largest value it takes.
struct CardColumn {
    // Must equal the header cell exactly, case included.
    const char* name;
    // Inclusive, and no larger than the field can hold, because the setter narrows the value
    // without a check of its own.
    uint32_t max;
    void (*set)(CARDDATA& c, uint32_t v);
};

// ReadCardTable finds columns here by name, so a new numeric column needs just a row in this table
// and a line in the usage text below. The card's name is handled apart because it is text.
const CardColumn kColumns[] = {
    {"cardNo", 0xFFFF, [](CARDDATA& c, uint32_t v) { c.cardNo = uint16_t(v); }},
    {"category", CARD_CATEGORY_NUM - 1, [](CARDDATA& c, uint32_t v) { c.category = uint16_t(v); }},
    {"pictSet", CARD_SET_NUM - 1, [](CARDDATA& c, uint32_t v) { c.pictSet = uint16_t(v); }},
    {"pictIx", 0xFFFF, [](CARDDATA& c, uint32_t v) { c.pictIx = uint16_t(v); }},
    {"kind", CARD_KIND_BREAK, [](CARDDATA& c, uint32_t v) { c.kind = uint8_t(v); }},
    {"mental", 0xFF, [](CARDDATA& c, uint32_t v) { c.mental = uint8_t(v); }},
    {"attack", 0xFF, [](CARDDATA& c, uint32_t v) { c.attack = uint8_t(v); }},
    {"endurance", 0xFF, [](CARDDATA& c, uint32_t v) { c.endurance = uint8_t(v); }},
    {"cost", 0xFF, [](CARDDATA& c, uint32_t v) { c.cost = uint8_t(v); }},
    {"factor", 0xFF, [](CARDDATA& c, uint32_t v) { c.factor = uint8_t(v); }},
    {"faction", 4, [](CARDDATA& c, uint32_t v) { c.faction = uint8_t(v); }},
    {"drawBonus", 0xFF, [](CARDDATA& c, uint32_t v) { c.drawBonus = uint8_t(v); }},
    {"nameId", 0xFFFF, [](CARDDATA& c, uint32_t v) { c.nameId = uint16_t(v); }},
    {"flags", 0xFFFFFFFF, [](CARDDATA& c, uint32_t v) { c.flags = v; }},
    {"iconMask0", 0xFFFFFFFF, [](CARDDATA& c, uint32_t v) { c.iconMask0 = v; }},
    {"iconMask1", 0xFFFFFFFF, [](CARDDATA& c, uint32_t v) { c.iconMask1 = v; }},
};

// Reads a whole cell as a number from 0 to max, with an empty cell as 0. Base 0 makes strtoull
// take the 0x prefix, so 0x1F gives 31. On failure out is left as it was.
bool ParseNumber(const char* text, uint32_t max, uint32_t& out)
{
    if (!*text) {
        out = 0;
        return true;
    }
    // strtoull would skip the space and accept the sign, wrapping a negative number round to a
    // positive one, so these are refused first.
    if (*text == '-' || *text == '+' || *text == ' ') return false;
    char* end;
    // strtoull sets errno on overflow but never clears it, so an old error would otherwise reject
    // a good number.
    errno = 0;
    const unsigned long long v = strtoull(text, &end, 0);
    // Text left over after the digits, as in 12a, makes *end nonzero and fails the cell.
    if (errno || *end || v > max) return false;
    out = uint32_t(v);
    return true;
}

// The records of the table, with their names in Shift-JIS; false after an error message.
bool ReadCardTable(const char* path, int set, std::vector<CARDDATA>& cards, std::vector<std::string>& names)
{
    std::vector<uint8_t> bytes;
    if (!ToolReadFile(path, bytes)) {
        fprintf(stderr, "orvtool: cannot read %s\n", path);
        return false;
    }
    std::string utf8(bytes.begin(), bytes.end());
    // The byte order mark goes before the conversion, so that it cannot cling to the first
    // column's name.
    if (utf8.compare(0, 3, "\xEF\xBB\xBF") == 0) utf8.erase(0, 3);
    // The whole text is converted before it is split into cells, so the names come out in
    // Shift-JIS without further work; the message for a bad cell converts it back.
    const std::string sjis = PlatUtf8ToSjis(utf8);
    CCsvTool csv;
    if (!csv.LoadFromMem(sjis.data(), int(sjis.size()), 1) || csv.GetStringNum() < 1) {
        fprintf(stderr, "orvtool: %s: no header row\n", path);
        return false;
    }
    // Column c of the file fills kColumns[field[c]], or the name for -2.
    std::vector<int> field(size_t(csv.GetColumnNum()), -1);
    std::set<std::string> seen;
    for (int c = 0; c < csv.GetColumnNum(); c++) {
        const std::string head = csv.GetCellStr(0, c);
        // A repeated heading would let the later column silently overwrite the earlier one in each
        // card.
        if (!seen.insert(head).second) {
            fprintf(stderr, "orvtool: %s: column '%s' given twice\n", path, head.c_str());
            return false;
        }
        if (head == "name") field[size_t(c)] = -2;
        for (size_t k = 0; k < std::size(kColumns); k++)
            if (head == kColumns[k].name) field[size_t(c)] = int(k);
        // After this check each entry of field is -2 or a valid index, which is why the row loop
        // can index kColumns without testing.
        if (field[size_t(c)] == -1) {
            fprintf(stderr, "orvtool: %s: unknown column '%s'\n", path, head.c_str());
            return false;
        }
    }
    if (!seen.count("cardNo") || !seen.count("category")) {
        fprintf(stderr, "orvtool: %s: the header row needs cardNo and category\n", path);
        return false;
    }

    std::vector<std::pair<int, std::string>> rowNames;
    for (int line = 1; line < csv.GetStringNum(); line++) {
        bool empty = true;
        for (int c = 0; c < csv.GetColumnNum(); c++) empty = empty && !*csv.GetCellStr(line, c);
        // Blank rows are skipped and do not count towards the default picture index.
        if (empty) continue;
        CARDDATA card;
        // Defaults go in before the cells, so a pictSet or pictIx column overrides them, and an
        // empty cell there counts as 0.
        card.pictSet = uint16_t(set);
        // Taken before the card is appended: the first card gets 1, and the third filled row gets
        // 3 even with blank rows above it.
        card.pictIx = uint16_t(cards.size() + 1);
        std::string name;
        for (int c = 0; c < csv.GetColumnNum(); c++) {
            const char* cell = csv.GetCellStr(line, c);
            if (field[size_t(c)] == -2) {
                name = cell;
                continue;
            }
            const CardColumn& col = kColumns[field[size_t(c)]];
            uint32_t v;
            if (!ParseNumber(cell, col.max, v)) {
                fprintf(stderr, "orvtool: %s line %d: %s '%s' is not a number from 0 to %u\n", path, line + 1, col.name,
                        PlatSjisToUtf8(cell).c_str(), col.max);
                return false;
            }
            col.set(card, v);
        }
        // An empty cardNo cell has parsed as 0 and ends up here too.
        if (!card.cardNo) {
            fprintf(stderr, "orvtool: %s line %d: cardNo must be 1 or more\n", path, line + 1);
            return false;
        }
        // Cards and names grow together, so one index serves both when CardBuildRun joins them.
        cards.push_back(card);
        names.push_back(name);
    }
    return true;
}

// Checks the rules that need the whole table, after each cell has passed its own range check.
bool CheckCards(const std::vector<CARDDATA>& cards, int set)
{
    // Comes first because the default picture index is 16 bits wide and would have wrapped in a
    // larger table.
    if (cards.size() > 0xFFFF || cards.size() > CARD_TABLE_MAX) {
        fprintf(stderr, "orvtool: %zu cards: a set holds at most %u\n", cards.size(), CARD_TABLE_MAX);
        return false;
    }
    // A card is known by category and number together, so the same number may appear in two
    // categories.
    std::set<std::pair<uint16_t, uint16_t>> keys;
    for (const CARDDATA& c : cards) {
        if (!keys.insert({c.category, c.cardNo}).second) {
            fprintf(stderr, "orvtool: card %u of category %u is given twice\n", c.cardNo, c.category);
            return false;
        }
        if (c.pictSet != set) {
            fprintf(stderr, "orvtool: card %u: pictSet %u, but this builds set %d\n", c.cardNo, c.pictSet, set);
            return false;
        }
        // The picture list has one slot per card for each size, so an index beyond the card count
        // would fall outside it. Sharing an index is allowed.
        if (c.pictIx < 1 || c.pictIx > cards.size()) {
            fprintf(stderr, "orvtool: card %u: pictIx %u is not from 1 to %zu\n", c.cardNo, c.pictIx, cards.size());
            return false;
        }
    }
    return true;
}

// The picture of (index, kind) in PICTURES: largeNNNN (picture 0) or
// smallNNNN (picture 1) with the index in four digits, as a PNG encoded to the
// pack image layout, or as ".img" already in that layout. Empty when there is none.
bool ReadPicture(const std::string& dir, uint32_t pictIx, int kind, std::vector<uint8_t>& out)
{
    // An empty result with a return of true means that neither file exists; CardBuildRun turns
    // that into a warning, while false stops the build.
    out.clear();
    // Four digits is a minimum: a five-digit index prints in full, and the longest name still fits
    // with its terminator.
    char name[16];
    snprintf(name, sizeof name, "%s%04u", kind ? "small" : "large", pictIx);
    const std::string png = dir + "/" + name + ".png";
    const std::string img = dir + "/" + name + ".img";
    // The PNG wins when both files are present.
    if (fs::exists(png)) {
        std::vector<uint8_t> bytes;
        if (!ToolReadFile(png, bytes)) {
            ToolFail("cannot read %s", png.c_str());
            return false;
        }
        if (!ToolEncodePng(bytes, out)) {
            ToolFail("not a usable PNG: %s", png.c_str());
            return false;
        }
        return true;
    }
    // When the .img does not exist either, the read is skipped and out stays empty.
    if (fs::exists(img) && !ToolReadFile(img, out)) {
        ToolFail("cannot read %s", img.c_str());
        return false;
    }
    return true;
}

bool WriteProgramFile(const char* path, const std::vector<uint8_t>& bytes)
{
    if (PlatWriteFileAtomic(path, bytes.data(), bytes.size())) return true;
    fprintf(stderr, "orvtool: cannot write %s\n", path);
    return false;
}

// Reads and checks all the input before it creates a folder or writes a file, so a bad table or
// picture leaves the program folder as it was. Returns 2 for wrong arguments and 1 for a failed
// build.
int CardBuildRun(int argc, char** argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: orvtool card-build %s\n", g_CardBuildVerb.usage);
        return 2;
    }
    const char* dir = argv[0];
    const std::string setText = argv[1];
    if (setText != "000" && setText != "001" && setText != "0" && setText != "1") {
        fprintf(stderr, "orvtool: SET must be 000 or 001\n");
        return 2;
    }
    // The last character alone tells the sets apart in all four accepted spellings: both 001 and 1
    // give 1.
    const int set = setText.back() - '0';

    std::vector<CARDDATA> cards;
    std::vector<std::string> names;
    if (!ReadCardTable(argv[2], set, cards, names) || !CheckCards(cards, set)) return 1;
    // Done only once names is complete, because growing the vector could move the strings and
    // leave these pointers dangling. From here names must stay unchanged until CardMakeFiles has
    // run.
    for (size_t i = 0; i < cards.size(); i++) cards[i].name = names[i].c_str();

    // Entry p holds picture 0 of index p, entry p + count picture 1.
    const size_t count = cards.size();
    // The slots count from 0 while entries count from 1, entry 0 being the card records. With 10
    // cards, index 3 uses slots 2 and 12, which are entries 3 and 13.
    std::vector<std::vector<uint8_t>> pictures(2 * count);
    // A set, so a picture shared by several cards is read once and warned about once. An index
    // that no card uses keeps its empty slots without a warning.
    std::set<uint16_t> used;
    for (const CARDDATA& c : cards) used.insert(c.pictIx);
    for (uint16_t p : used) {
        for (int kind = 0; kind < 2; kind++) {
            std::vector<uint8_t>& slot = pictures[p - 1 + kind * count];
            if (!ReadPicture(argv[3], p, kind, slot)) return 1;
            if (slot.empty())
                fprintf(stderr, "orvtool: warning: no picture %u of kind %d (%s)\n", p, kind, kind ? "small" : "large");
        }
    }

    std::error_code ec;
    // The error code keeps a failure from throwing; it is not looked at, because the folder test
    // below decides.
    fs::create_directories(dir, ec);
    // Must precede the path lookup and the writes, which name their files relative to the program
    // folder.
    PlatSetProgramFolder(dir);
    std::string datDir;
    if (PlatResolvePath("DAT", datDir)) fs::create_directories(datDir, ec);
    if (datDir.empty() || !fs::is_directory(datDir)) {
        fprintf(stderr, "orvtool: cannot make the data folder in %s\n", dir);
        return 1;
    }
    std::vector<uint8_t> hed, dat;
    CardMakeFiles(cards, pictures, hed, dat);
    char hedPath[32], datPath[32];
    snprintf(hedPath, sizeof hedPath, "DAT\\card%03d.hed", set);
    snprintf(datPath, sizeof datPath, "DAT\\card%03d.dat", set);
    // The .hed is written only after the .dat has succeeded, so a failed data write leaves an
    // existing .hed untouched.
    if (!WriteProgramFile(datPath, dat) || !WriteProgramFile(hedPath, hed)) return 1;
    printf("card%03d: %zu cards, %zu picture indices, %zu bytes\n", set, count, used.size(), dat.size());
    return 0;
}

}  // namespace

// The ranges in this text repeat the limits in kColumns and the checks above, so they must be
// changed together.
const OrvVerb g_CardBuildVerb = {
    "card-build",
    "DIR SET CARDS.csv PICTURES\n"
    "  Writes the card files DAT/cardSET.hed and .dat (SET 000 or 001) into the\n"
    "  program folder DIR: entry 0 holds the card records of CARDS.csv, the other\n"
    "  entries the cards' pictures.\n"
    "  CARDS.csv is UTF-8, one card per row after a header row that names the\n"
    "  columns. Columns (any order; only cardNo and category are required, an\n"
    "  absent column or an empty cell is 0; numbers are decimal or 0x hex):\n"
    "    cardNo     1 to 65535, the card's number within its category\n"
    "    category   0 to 2 (the game's cards use 1)\n"
    "    pictSet    must be SET (the default)\n"
    "    pictIx     picture index, 1 to the number of cards (default: the row's\n"
    "               position, 1 for the first card); cards may share pictures\n"
    "    kind       0 character, 1 break card\n"
    "    mental attack endurance cost factor drawBonus   0 to 255\n"
    "    faction    0 to 4\n"
    "    nameId     0 to 65535; 0 no name, equal ids count as one name\n"
    "    flags      bit 0 aggressive\n"
    "    iconMask0 iconMask1   the two class-icon masks\n"
    "    name       the card's name (quote it when it holds a comma)\n"
    "  PICTURES is a folder with, for each picture index P used (P in four digits):\n"
    "    largePPPP  picture 0, the large one, 280x400 (board, preview, deck edit)\n"
    "    smallPPPP  picture 1, the small one, 70x100 (the item lists)\n"
    "  each a .png, encoded to the pack image layout, or a .img already in it\n"
    "  (see image-encode), stored as it is. Both are opaque: the outlines in pack 00\n"
    "  entries 0 and 1 give them their alpha. A missing picture leaves an empty\n"
    "  entry, with a warning; data-check reports pictures of the wrong size.",
    CardBuildRun,
};
