/*
 * Turns a won match into a list of card-table indexes. CardGetInit must load the table first;
 * CardGetGetList then takes the loser's damage and a random variant to find how many cards of each
 * rarity to give, gathers the candidates from the opponent's column and has
 * CardGetSelFromCandidate draw them. The last column of a line names its card. Helpers in the
 * unnamed namespace report errors by throwing text, so they must be called inside a try block; the
 * public functions that can fail catch it, log it and return 0.
 */
#include "cardGet.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Gloabel.h"
#include "app.h"
#include "boardState.h"
#include "csvTool.h"
#include "inter_msn.h"
#include "log.h"
#include "random.h"

// Indexed by rarity and matched against the start of a cell, so text after the code does not
// matter.
const char* const CardGetRareCode[CARDGET_RARE_NUM] = {"0c", "1u", "2r"};
// The position of the matching prefix is the category number.
const char* const CardGetCategoryPrefix[3] = {"dummy", "LB", "dummy"};

// Both variants of a row give the same total: one card for damage 0, otherwise twice the damage.
// Row 4 gives 4+3+1 or 4+2+2, both 8. The last row's 20 fills CARDGET_LIST_NUM exactly, so raising
// a count there needs a longer list.
const int CardGetCountTable[CARDGET_DAMAGE_ROWS][CARDGET_VARIANT_NUM][CARDGET_RARE_NUM] = {
    {{1, 0, 0}, {1, 0, 0}},   {{1, 1, 0}, {1, 0, 1}},  {{2, 1, 1}, {2, 2, 0}},  {{3, 2, 1}, {3, 2, 1}},
    {{4, 3, 1}, {4, 2, 2}},   {{5, 4, 1}, {5, 3, 2}},  {{6, 4, 2}, {6, 4, 2}},  {{7, 5, 2}, {7, 4, 3}},
    {{8, 5, 3}, {8, 6, 2}},   {{9, 6, 3}, {9, 6, 3}},  {{10, 7, 3}, {10, 6, 4}},
};

CCsvTool g_CardGetCsv;

namespace {

// Compared with the whole cell byte by byte, so this source and the table must use the same text
// encoding. Such a cell matches no rarity code, so its card is given only through AppendSameName.
const char kSameNameMark[] = "＊";
const int kRareWithSameName = 2;
// The random table repeats after this many bytes: a pick that has drawn only
// chosen cards this long would draw them for ever.
const int kDrawBound = 256;

int LineCount() { return g_CardGetCsv.GetStringNum(); }

bool BeginsWith(const char* text, const char* prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }

// Compares pointers, not card contents.
bool Contains(const std::vector<const CARDDATA*>& list, const CARDDATA* card)
{
    return std::find(list.begin(), list.end(), card) != list.end();
}

// Throws instead of returning null, so callers use the result unchecked. The casts lose nothing,
// since the parser accepts numbers only up to 0xFFFF.
const CARDDATA* FindLineCard(int line)
{
    int cardNo = 0;
    int category = 0;
    if (!CardGetGetLineCardNoAndCategory(line, &cardNo, &category)) ORV_THROW("!CardGetGetLineCardNoAndCategory");
    const CARDDATA* const card = GlobalFindCard(uint16_t(cardNo), uint16_t(category));
    if (!card) {
        DebugPrintf("%d : %d : %d\n", category, cardNo, line);
        ORV_THROW("!pCard");
    }
    return card;
}

// Needs a non-empty candidate list, or the modulo divides by zero. A card listed twice is twice as
// likely to be hit by a draw.
const CARDDATA* DrawUnchosen(const std::vector<const CARDDATA*>& candidates, const std::vector<const CARDDATA*>& out)
{
    for (int draw = 0; draw < kDrawBound; ++draw) {
        const CARDDATA* const card = candidates[RandGetByte() % candidates.size()];
        if (!Contains(out, card)) return card;
    }
    // When the random draws found nothing new, the first unchosen card in list order is taken,
    // which guarantees an end.
    for (const CARDDATA* const card : candidates) {
        if (!Contains(out, card)) return card;
    }
    return nullptr;
}

// The opponent's "＊" card of the drawn card's name takes its place.
bool AppendSameName(const CARDDATA* drawn, std::vector<const CARDDATA*>& out)
{
    const int column = IntmGetNpcNo();
    for (int line = 0; line < LineCount(); ++line) {
        const char* const cell = g_CardGetCsv.GetCellStr(line, column);
        if (!cell) ORV_THROW("!szCellRare");
        if (strcmp(cell, kSameNameMark) != 0) continue;
        const CARDDATA* const card = FindLineCard(line);
        if (strcmp(card->name, drawn->name) == 0 && !Contains(out, card)) {
            out.push_back(card);
            return true;
        }
    }
    // With false, out is unchanged and the caller adds the drawn card itself.
    return false;
}

}  // namespace

int CardGetInit()
{
    try {
        char path[APP_MAX_PATH + 32];
        snprintf(path, sizeof path, "%sDAT\\cardget.csv", g_szBasePath);
        if (!g_CardGetCsv.LoadFromFile(path, 1)) ORV_THROW("load error");
        return 1;
    } catch (const char* text) {
        ORV_TRACE_CATCH(text);
        return 0;
    }
}

void CardGetRelease() { g_CardGetCsv.Clear(); }

// Splits a cell such as "LB012" into category 1 and card number 12. Both outputs are written only
// on success.
int CardGetGetLineCardNoAndCategory(int line, int* cardNo, int* category)
{
    try {
        const int last = g_CardGetCsv.GetColumnNum() - 1;
        const char* const cell = last >= 0 ? g_CardGetCsv.GetCellStr(line, last) : nullptr;
        if (!cell) ORV_THROW("szCellCardNum");
        int found = -1;
        for (int c = 0; c < 3 && found < 0; ++c) {
            if (BeginsWith(cell, CardGetCategoryPrefix[c])) found = c;
        }
        if (found < 0) {
            DebugPrintf("%s\n", cell);
            ORV_THROW("unknown category card");
        }
        const char* const digits = cell + strlen(CardGetCategoryPrefix[found]);
        char* end = nullptr;
        // strtol sets errno on overflow but does not reset it, so an old ERANGE would otherwise
        // reject a good number.
        errno = 0;
        const long number = strtol(digits, &end, 10);
        if (end == digits || errno == ERANGE || number < 0 || number > 0xFFFF) {
            DebugPrintf("%s\n", cell);
            ORV_THROW("bad card number");
        }
        *cardNo = int(number);
        *category = found;
        return 1;
    } catch (const char* text) {
        ORV_TRACE_CATCH(text);
        return 0;
    }
}

// Draws num different cards into out, which is emptied first. A failure during the draws can leave
// out partly filled.
int CardGetSelFromCandidate(int rarity, int num, const std::vector<const CARDDATA*>& candidates,
                            std::vector<const CARDDATA*>& out)
{
    try {
        out.clear();
        std::vector<const CARDDATA*> distinct;
        for (const CARDDATA* const card : candidates) {
            if (!Contains(distinct, card)) distinct.push_back(card);
        }
        // A card listed twice counts once: fewer distinct cards than asked for
        // could never be drawn.
        if (int(distinct.size()) < num) {
            DebugPrintf("%d , %d\n", int(candidates.size()), num);
            ORV_THROW("vCandidate.size() < num");
        }
        // At most num-1 cards are chosen here and there are at least num distinct candidates, so
        // DrawUnchosen finds one each time.
        while (int(out.size()) < num) {
            const CARDDATA* const drawn = DrawUnchosen(candidates, out);
            // About one draw in three of rarity 2 tries the swap. On success the substitute is
            // already in out, so the drawn card is skipped and can be drawn again later.
            if (rarity == kRareWithSameName && RandGetByte() % 3 == 0 && AppendSameName(drawn, out)) continue;
            out.push_back(drawn);
        }
        return 1;
    } catch (const char* text) {
        ORV_TRACE_CATCH(text);
        return 0;
    }
}

// winner is 0 or 1, and the XOR gives the loser. When 0 is returned, out may already hold cards of
// the lower rarities.
int CardGetGetList(int winner, int* out)
{
    std::fill(out, out + CARDGET_LIST_NUM, -1);
    try {
        // Damage of 13, for example, uses row 10, the last one.
        const int row = std::min(BlGetDamageCount(winner ^ 1), CARDGET_DAMAGE_ROWS - 1);
        const int column = IntmGetNpcNo();
        const int variant = RandGetByte() % 3 == 2 ? 1 : 0;
        int filled = 0;
        for (int rarity = 0; rarity < CARDGET_RARE_NUM; ++rarity) {
            const int num = CardGetCountTable[row][variant][rarity];
            if (num == 0) continue;
            std::vector<const CARDDATA*> candidates;
            for (int line = 0; line < LineCount(); ++line) {
                const char* const cell = g_CardGetCsv.GetCellStr(line, column);
                if (!cell) ORV_THROW("!szCellRare");
                if (BeginsWith(cell, CardGetRareCode[rarity])) candidates.push_back(FindLineCard(line));
            }
            // Starts empty for each rarity, so cards are kept distinct within a rarity but not
            // across rarities.
            std::vector<const CARDDATA*> chosen;
            if (!CardGetSelFromCandidate(rarity, num, candidates, chosen)) ORV_THROW("!CardGetSelFromCandidate");
            for (const CARDDATA* const card : chosen) {
                if (filled < CARDGET_LIST_NUM) out[filled++] = int(GlobalGetCardIx(card->cardNo, card->category));
            }
        }
        for (int i = 0; i < filled; ++i) DebugPrintf("%s\n", GlobalGetCardByIx(uint32_t(out[i]))->name);
        return 1;
    } catch (const char* text) {
        ORV_TRACE_CATCH(text);
        return 0;
    }
}
