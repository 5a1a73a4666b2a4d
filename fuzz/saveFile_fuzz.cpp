// The save file: whatever "save.dat" holds, the start-up neither crashes nor
// leaves a file behind that does not load, and the decks it loads can be checked.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Gloabel.h"
#include "plat_file.h"

namespace {

std::string SetUpFolder()
{
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("orv_save_fuzz_" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
    PlatSetProgramFolder(dir.c_str());
    // Cards 1 to 230 of category 1, so the starter deck and the default owned counts fit.
    static std::vector<std::string> names;
    std::vector<CARDDATA> cards;
    for (uint16_t i = 1; i <= 230; i++) {
        names.push_back("card" + std::to_string(i));
        CARDDATA c;
        c.cardNo = i;
        c.category = 1;
        cards.push_back(c);
    }
    for (size_t i = 0; i < cards.size(); i++) cards[i].name = names[i].c_str();
    CardTableSetupFromRecords(cards, {});
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string dir = SetUpFolder();
    if (!PlatWriteWholeFile("save.dat", data, size)) abort();
    UserDataInit();
    for (int d = 0; d < USER_DECK_NUM; d++) GlobalCheckDeck(GlobalGetDeck(d));
    if (!LoadData()) abort();
    if (GlobalGetCurDeckIx() < 0 || GlobalGetCurDeckIx() >= USER_DECK_NUM) abort();
    if (GlobalGetMainDeckIx() < 0 || GlobalGetMainDeckIx() >= USER_DECK_NUM) abort();
    return 0;
}
