// Card acquisition over any acquisition table: the request ends, and what it
// gives are distinct cards of the card table within each rarity.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

#include "Gloabel.h"
#include "boardState.h"
#include "cardGet.h"
#include "csvTool.h"
#include "inter_msn.h"
#include "random.h"

namespace {

// Cards 1 to 24 of category 1 and 1 to 4 of category 0, under a few names
// that repeat, so that same-name swaps find partners.
bool SetUpOnce()
{
    static const char* const names[] = {"A", "B", "C", "D"};
    std::vector<CARDDATA> set0, set1;
    for (uint16_t no = 1; no <= 24; ++no) {
        CARDDATA card;
        card.cardNo = no;
        card.category = 1;
        card.name = names[no % 4];
        set1.push_back(card);
    }
    for (uint16_t no = 1; no <= 4; ++no) {
        CARDDATA card;
        card.cardNo = no;
        card.category = 0;
        card.name = names[no % 4];
        set0.push_back(card);
    }
    CardTableSetupFromRecords(set0, set1);
    BlSetBoardLinks(BLBOARDLINKS{});
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = SetUpOnce();
    (void)ready;
    if (size < 3) return 0;
    g_iIntmNpcNo = data[0] % 8;
    const int damage = data[1] % 14;
    RandSetCursors(data[2], data[2]);
    if (!g_CardGetCsv.LoadFromMem(reinterpret_cast<const char*>(data + 3), int(size - 3), 1)) abort();

    const DECKENTRY list[] = {{1, 1, uint16_t(damage)}, {0, 0, 0}};
    BlSetupDeck(1, list, 0);
    for (int i = 0; i < damage; ++i) BlDeckTopToDamage(1);

    const int variant = RandTable[(data[2] + 1) & 0xFF] % 3 == 2 ? 1 : 0;
    int out[CARDGET_LIST_NUM];
    const int given = CardGetGetList(0, out);
    int at = 0;
    for (int rarity = 0; rarity < CARDGET_RARE_NUM && given; ++rarity) {
        std::set<int> distinct;
        for (int i = 0; i < CardGetCountTable[damage > 10 ? 10 : damage][variant][rarity]; ++i, ++at) {
            if (!GlobalGetCardByIx(uint32_t(out[at])) || !distinct.insert(out[at]).second) abort();
        }
    }
    for (; given && at < CARDGET_LIST_NUM; ++at) {
        if (out[at] != -1) abort();
    }
    BlReleaseDeck(1);
    return 0;
}
