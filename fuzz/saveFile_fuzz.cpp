// The save file: whatever it holds, loading never crashes, the whole save
// turns it into a file that loads, and saving that again changes nothing;
// the decks it loads can be checked.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Gloabel.h"

namespace {

// Cards 1 to 230 of category 1, so the starter deck and the default owned counts fit.
int SetUpCards()
{
    static std::vector<std::string> names;
    std::vector<CARDDATA> cards;
    for (uint16_t i = 1; i <= 230; i++) names.push_back("card" + std::to_string(i));
    for (uint16_t i = 1; i <= 230; i++) {
        CARDDATA c;
        c.cardNo = i;
        c.category = 1;
        c.name = names[i - 1].c_str();
        cards.push_back(c);
    }
    return CardTableSetupFromRecords(cards, {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int cards = SetUpCards();
    (void)cards;
    g_UserData = USERDATA();
    const std::vector<uint8_t> file(data, data + size);
    LoadDataFromRun(file);
    if (GlobalGetCurDeckIx() < 0 || GlobalGetCurDeckIx() >= USER_DECK_NUM) abort();
    if (GlobalGetMainDeckIx() < 0 || GlobalGetMainDeckIx() >= USER_DECK_NUM) abort();
    for (int d = 0; d < USER_DECK_NUM; d++) GlobalCheckDeck(GlobalGetDeck(d));

    std::vector<uint8_t> saved = file;
    if (!SaveDataToRun(saved, false)) abort();
    if (!LoadDataFromRun(saved)) abort();
    std::vector<uint8_t> again = saved;
    if (!SaveDataToRun(again, false) || again != saved) abort();
    return 0;
}
