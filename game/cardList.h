// The card list: the collection browser reached from deck choice. A paged
// grid of nine cells shows every card of one category by card number with the
// copies owned, counters for all cards, owned cards and the page, the card
// set's pack picture, and the large picture of the owned card under the
// pointer, built by the card picture loader, with its illustrator's name.
#pragma once
#include <cstdint>
#include <vector>

#include "drawList.h"

class CBcbGrNum;
class CBcbGrPanelDraw;
class CBcbItem;
class CBcbItemList;
class CBcbWin;
class CCardAsyncLoad;
struct TASKDESC;

constexpr uint16_t CARDLIST_TASK_ID = 264;
constexpr int CARDLIST_CELL_NUM = 9;

enum {
    CARDLIST_ID_FORM = 355,
    CARDLIST_ID_ILLUST = 358,
    CARDLIST_ID_LIST = 359,
    CARDLIST_ID_OWNED = 363,
    CARDLIST_ID_ALL = 364,
    CARDLIST_ID_BACK = 367,
    CARDLIST_ID_NEXT = 368,
    CARDLIST_ID_CHANGELIST = 369,
    CARDLIST_ID_END = 370,
    CARDLIST_ID_PAGE = 371,
    CARDLIST_ID_PACK = 373,
    CARDLIST_ID_CARD = 374,
};

struct CARDLISTSTATE {
    int32_t category;  // 0 before the first fill
    CBcbGrNum* pAll;
    CBcbGrNum* pOwned;
    CBcbGrNum* pPage;
    CBcbGrNum* pCardNo[CARDLIST_CELL_NUM];  // row by row
    CBcbGrNum* pOwnNum[CARDLIST_CELL_NUM];
    CBcbGrPanelDraw* pBigCard;
    SPRITEDRAW bigCard;
};
extern CARDLISTSTATE g_CardListState;

constexpr int CARDLIST_ILLUST_SIZE = 24;
struct ILNDATA {
    int16_t category;
    int16_t cardNo;
    char szName[CARDLIST_ILLUST_SIZE];
};
extern std::vector<ILNDATA> g_vIlnData;
extern CCardAsyncLoad* g_pCardListLoader;

void CardListCreateTask();
int CardListInitCB(TASKDESC* task);
int CardListReleaseCB(TASKDESC* task);
int CardListExec(TASKDESC* task);
void CardListMsgCB(CBcbWin* sender, int code);
// 1, or 0 for a category other than 1 or 2 or a form part missing.
int CardListSetCardCategory(int category);
// Pages wrap at both ends.
void CardListChangePage(int delta);
// A card-table position, or -1 for none.
void CardListSetBigCard(int32_t ix);
int CardListDrawCardCB(CBcbItem* item, CBcbItemList* list, int cell);
bool CardListSortCB(CBcbItem* a, CBcbItem* b);
int CardListBigCardDrawCB(CBcbGrPanelDraw* panel, SPRITEDRAW* tmpl);
int CardListInitDFM();
// Reads DAT\iln000.csv and iln001.csv; a name longer than 22 bytes is cut at a
// whole character, a line of fewer than three cells skipped.
void CardListInitIlnData();
// The one number display named pattern (filled with column, row) under start.
CBcbGrNum* CardListGetPrefixNumOnLocate(CBcbWin* start, const char* pattern, int row, int column);
void CardListInvalidateList();
