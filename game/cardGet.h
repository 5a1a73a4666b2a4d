// Card acquisition: which cards the player gets after a won match, by the
// opponent's column of the acquisition table, the loser's damage and chance.
#pragma once
#include <vector>

struct CARDDATA;
class CCsvTool;

constexpr int CARDGET_LIST_NUM = 20;  // the most cards one win gives
constexpr int CARDGET_RARE_NUM = 3;
constexpr int CARDGET_DAMAGE_ROWS = 11;
constexpr int CARDGET_VARIANT_NUM = 2;

extern const char* const CardGetRareCode[CARDGET_RARE_NUM];
extern const char* const CardGetCategoryPrefix[3];
// Cards given by rarity, by the loser's damage (capped at 10) and a variant.
extern const int CardGetCountTable[CARDGET_DAMAGE_ROWS][CARDGET_VARIANT_NUM][CARDGET_RARE_NUM];
extern CCsvTool g_CardGetCsv;

// Loads "DAT\cardget.csv"; 1, or 0 when it cannot be loaded.
int CardGetInit();
void CardGetRelease();
// out: CARDGET_LIST_NUM card-table indexes, rarity 0 first, padded with -1.
int CardGetGetList(int winner, int* out);
int CardGetGetLineCardNoAndCategory(int line, int* cardNo, int* category);
int CardGetSelFromCandidate(int rarity, int num, const std::vector<const CARDDATA*>& candidates,
                            std::vector<const CARDDATA*>& out);
