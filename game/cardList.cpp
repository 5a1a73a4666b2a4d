/*
 * Runs the card list screen as a task: the init callback loads the form, fills the list with one
 * item per card of a category and reads the illustrator names, and the release callback undoes
 * this. g_CardListState keeps pointers into the form, so it is valid only between CardListInitDFM
 * and the form's deletion. Clicks arrive in CardListMsgCB and change the page, the category or the
 * task step. Hovering goes from TrackHoveredCard through CardListSetBigCard to the picture loader,
 * and CardListBigCardDrawCB picks up the finished texture. An item's id is its card-table index
 * throughout.
 */
#include "cardList.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "BcbDfmDesktop.h"
#include "BcbDfmItemList.h"
#include "EvScript.h"
#include "Gloabel.h"
#include "app.h"
#include "bcbDrawObj.h"
#include "bcbGameObj.h"
#include "bcbLoader.h"
#include "cardAsyncLoad.h"
#include "csvTool.h"
#include "deck_select.h"
#include "log.h"
#include "objIdTable.h"
#include "taskList.h"
#include "texture.h"

// Zeroed on init and on release. Category 0 matches no real category, so the first
// CardListSetCardCategory call always fills the list.
CARDLISTSTATE g_CardListState = {};
std::vector<ILNDATA> g_vIlnData;
// Owned by the task: created in CardListCreateTask, deleted in CardListReleaseCB. Code that uses
// it allows for null.
CCardAsyncLoad* g_pCardListLoader = nullptr;

namespace {

// Highest item id that CardListDrawCardCB accepts.
constexpr int kItemIdMax = 16383;
// In bytes; it must stay below CARDLIST_ILLUST_SIZE so that the terminator fits.
constexpr int kIllustCut = 22;
constexpr int kIllustFiles = 2;

// Null when there is no desktop, no object with this id, or one of another type, so callers check
// the result.
CBcbItemList* List()
{
    return dynamic_cast<CBcbItemList*>(g_pDesktop ? g_pDesktop->GetObjByID(CARDLIST_ID_LIST) : nullptr);
}

// The large picture follows the pointer over the list and goes when it leaves.
void TrackHoveredCard(int id)
{
    // This is the card of the last result taken by GetResult, not of the last request. If the
    // pointer moves from card 12 to card 15, it stays 12 until the picture for 15 is taken, so the
    // request is repeated on each call until then; the loader drops the surplus.
    const int32_t current = g_pCardListLoader ? g_pCardListLoader->m_iCurIx : -1;
    if (id == CARDLIST_ID_LIST) {
        CBcbItemList* list = List();
        const int hovered = list ? list->GetMouseRideID() : -1;
        if (hovered != current) CardListSetBigCard(hovered);
    } else if (current != -1) {
        // Asked only while a card is still current, so an empty panel causes no further clear
        // requests.
        CardListSetBigCard(-1);
    }
}

}  // namespace

void CardListCreateTask()
{
    TASKDESC desc;
    TaskInitDesc(&desc);
    strcpy(desc.name, "Card List");
    desc.id = CARDLIST_TASK_ID;
    desc.priority = 15;
    desc.exec = CardListExec;
    desc.init = CardListInitCB;
    desc.release = CardListReleaseCB;
    desc.draw = DesktopDrawTaskCB;
    if (!TaskCreate(&desc)) return;
    // Created only once the task exists, because the task's release callback is what deletes it.
    g_pCardListLoader = new CCardAsyncLoad;
}

// The order matters: the state is cleared before CardListInitDFM stores its pointers there, and
// CardListInitIlnData comes after the form is loaded because it blanks a label on it. The task is
// kept even if one of these steps fails, which is why later functions check their pointers.
int CardListInitCB(TASKDESC*)
{
    g_CardListState = CARDLISTSTATE {};
    CardListInitDFM();
    CardListInitIlnData();
    SetTexDepthByVram32M();
    return kTaskKeep;
}

// Deleting the loader first waits for its worker to end and frees the current texture. The state
// is zeroed after the form is deleted because its pointers refer to objects on that form.
int CardListReleaseCB(TASKDESC*)
{
    delete g_pCardListLoader;
    g_pCardListLoader = nullptr;
    DelDFM_Node(CARDLIST_ID_FORM);
    g_CardListState = CARDLISTSTATE {};
    g_vIlnData.clear();
    return kTaskKeep;
}

// Loads the form, looks up the parts used later and shows the first page of category 1. The ids
// must be assigned from the object names before any lookup by id can succeed. The first missing
// part ends the setup with 0, leaving the pointers after it null.
int CardListInitDFM()
{
    try {
        if (!g_pDesktop || !LoadDFMFile("cardlist", CardListMsgCB, g_pDesktop)) ORV_THROW("!LoadDFMFile");
        if (!g_pDesktop->SetIdByCallBack(GetObjIdByName)) ORV_THROW("set id fail");
        CBcbItemList* list = List();
        if (!list) ORV_THROW("!pList");
        // Item size and sort callback are set before CardListSetCardCategory adds the first items.
        list->m_sizeItem = SIZE {70, 100};
        list->m_pfnCompItem = CardListSortCB;
        CARDLISTSTATE& s = g_CardListState;
        s.pAll = dynamic_cast<CBcbGrNum*>(g_pDesktop->GetObjByID(CARDLIST_ID_ALL));
        s.pOwned = dynamic_cast<CBcbGrNum*>(g_pDesktop->GetObjByID(CARDLIST_ID_OWNED));
        s.pPage = dynamic_cast<CBcbGrNum*>(g_pDesktop->GetObjByID(CARDLIST_ID_PAGE));
        if (!s.pAll || !s.pOwned || !s.pPage) ORV_THROW("!num_all");
        s.pBigCard = dynamic_cast<CBcbGrPanelDraw*>(g_pDesktop->GetObjByID(CARDLIST_ID_CARD));
        if (!s.pBigCard) ORV_THROW("!big card panel");
        s.pBigCard->m_pfnDrawCB = CardListBigCardDrawCB;
        CardListSetCardCategory(1);
        CBcbWin* form = g_pDesktop->GetObjByID(CARDLIST_ID_FORM);
        if (!form || !form->AsForm()) ORV_THROW("!pForm");
        CBcbWin* first = form->Child();
        if (!first) ORV_THROW("!pBcbWin");
        const int columns = list->GetPageColumnNum(), rows = list->GetPageLineNum();
        // pCardNo and pOwnNum have a fixed CARDLIST_CELL_NUM entries, so a form with another grid
        // size must be refused before the loop below indexes them.
        if (columns * rows != CARDLIST_CELL_NUM) {
            DebugPrintf("line : %d, column : %d\n", rows, columns);
            ORV_THROW("page item num");
        }
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column) {
                // Cells count along the row first: with three columns, row 1 and column 2 give
                // cell 5.
                const int cell = row * columns + column;
                s.pCardNo[cell] = CardListGetPrefixNumOnLocate(first, "NUM_%d_%d", row, column);
                if (!s.pCardNo[cell]) {
                    DebugPrintf("card no i : %d, j : %d\n", row, column);
                    ORV_THROW("!pNum");
                }
                s.pOwnNum[cell] = CardListGetPrefixNumOnLocate(first, "NUM_havecard_%d_%d", row, column);
                if (!s.pOwnNum[cell]) {
                    DebugPrintf("card num of own i : %d, j : %d\n", row, column);
                    ORV_THROW("!pNum");
                }
            }
        // A delta of 0 keeps page 1, which the category fill has set, but blanks the cell numbers
        // and puts the list at its top item.
        CardListChangePage(0);
        CBcbWin* change = g_pDesktop->GetObjByID(CARDLIST_ID_CHANGELIST);
        if (!change) ORV_THROW("!pBcbWin");
        change->Enable(false);
        return 1;
    } catch (const char* text) {
        ORV_TRACE_CATCH(text);
        return 0;
    }
}

// Names on the form put the column first, so row 1 and column 2 with "NUM_%d_%d" look for
// "NUM_2_1". Exactly one match is required: none means the form lacks the part, and several would
// leave the choice open. Returns null on failure.
CBcbGrNum* CardListGetPrefixNumOnLocate(CBcbWin* start, const char* pattern, int row, int column)
{
    try {
        char name[64];
        snprintf(name, sizeof name, pattern, column, row);
        BCBWINLIST found;
        if (!start || !start->EnumObjByCB(EnumPrefixObjOnFormCB, name, &found)) ORV_THROW("!EnumObjByCB");
        if (found.size() != 1) {
            DebugPrintf("line : %d, column : %d, num : %d\n", row, column, int(found.size()));
            ORV_THROW("1 != vList.size");
        }
        auto* num = dynamic_cast<CBcbGrNum*>(found[0]);
        if (!num) {
            DebugPrintf("line : %d, column : %d, name : %s\n", row, column, name);
            ORV_THROW("!pNum");
        }
        return num;
    } catch (const char* text) {
        ORV_TRACE_CATCH(text);
        return nullptr;
    }
}

// Refills the list and counters from the card table. Asking for the current category returns 1 at
// once without rebuilding anything.
int CardListSetCardCategory(int category)
{
    try {
        CARDLISTSTATE& s = g_CardListState;
        if (category == s.category) return 1;
        if (category != 1 && category != 2) {
            DebugPrintf("%d\n", category);
            ORV_THROW("illegal category index");
        }
        CBcbItemList* list = List();
        // Checked before anything is deleted, so a missing part leaves the old list intact.
        if (!list || !s.pAll || !s.pOwned || !s.pPage) ORV_THROW("!pList");
        list->DelAllItem();
        s.pAll->SetDspNum(0);
        s.pOwned->SetDspNum(0);
        s.pPage->SetDspNum(1);
        const uint8_t* owned = GlobalGetOwnCardTbl();
        for (int ix = 0; ix < GlobalGetCardNum(); ++ix) {
            const CARDDATA* card = GlobalGetCardByIx(uint32_t(ix));
            if (!card || card->category != category) continue;
            auto* item = new CBcbCardItem;
            char fullName[32];
            snprintf(fullName, sizeof fullName, "item:%d", ix);
            // Until AddItem takes the item it belongs to this function, hence the delete when
            // Create fails.
            if (!item->Create("item", fullName, 0, 0, 70, 100, CBCWIN_STYLE_VISIBLE, 0)) {
                delete item;
                ORV_THROW("!pItem->Create");
            }
            // The card-table index serves as id; the sort, draw and hover code read it back to
            // find the card.
            item->SetID(ix);
            s.pAll->SetDspNum(s.pAll->GetDspNum() + 1);
            // Cards not owned still get an item and count towards the total, but the item is
            // hidden.
            if (owned[ix] > 0)
                s.pOwned->SetDspNum(s.pOwned->GetDspNum() + 1);
            else
                item->Show(false);
            if (!list->AddItem(item)) ORV_THROW("!pList->AddItem");
        }
        list->m_pfnDrawItem = CardListDrawCardCB;
        // Recorded only after every item is added, so a failed fill can be tried again with the
        // same category. A missing pack panel below still returns 0, but by then the new category
        // is in force.
        s.category = category;
        CardListInvalidateList();
        auto* pack = dynamic_cast<CBcbGrPanelDraw*>(g_pDesktop->GetObjByID(CARDLIST_ID_PACK));
        if (!pack) ORV_THROW("!pack panel");
        char picture[32];
        // Category 1 selects "pack_01.bmp".
        snprintf(picture, sizeof picture, "pack_%02d.bmp", category);
        pack->ChangeTexture(picture);
        return 1;
    } catch (const char* text) {
        ORV_TRACE_CATCH(text);
        return 0;
    }
}

void CardListInvalidateList()
{
    if (CBcbItemList* list = List()) list->Invalidate();
}

// Orders by card number. If either card cannot be found, the ids decide instead, so there is still
// an answer without reading a null card.
bool CardListSortCB(CBcbItem* a, CBcbItem* b)
{
    const CARDDATA* ca = GlobalGetCardByIx(uint32_t(a->GetId()));
    const CARDDATA* cb = GlobalGetCardByIx(uint32_t(b->GetId()));
    if (!ca || !cb) return a->GetId() < b->GetId();
    return ca->cardNo < cb->cardNo;
}

// Fills in and shows the two number displays of the cell; it draws no picture itself. It is the
// counterpart of CardListChangePage, which hides them all.
int CardListDrawCardCB(CBcbItem* item, CBcbItemList*, int cell)
{
    try {
        if (!item) {
            DebugPrintf("count:%d\n", cell);
            ORV_THROW("item is null");
        }
        const int id = item->GetId();
        // Must come before the id is used as an index into the owned-card table below.
        if (id < 0 || id > kItemIdMax) {
            DebugPrintf("id:%d, count:%d\n", id, cell);
            ORV_THROW("item id is illegal");
        }
        if (cell < 0 || cell >= CARDLIST_CELL_NUM) {
            DebugPrintf("count:%d\n", cell);
            ORV_THROW("count is illegal");
        }
        const CARDDATA* card = GlobalGetCardByIx(uint32_t(id));
        if (!card) ORV_THROW("!pCard");
        CARDLISTSTATE& s = g_CardListState;
        // The list gets its items before CardListInitDFM looks up the cell displays, so these
        // pointers can still be null.
        if (s.pCardNo[cell]) {
            s.pCardNo[cell]->SetDspNum(card->cardNo);
            s.pCardNo[cell]->Show(true);
        }
        if (s.pOwnNum[cell]) {
            s.pOwnNum[cell]->SetDspNum(GlobalGetOwnCardTbl()[id]);
            s.pOwnNum[cell]->Show(true);
        }
        return 1;
    } catch (const char* text) {
        ORV_TRACE_CATCH(text);
        return 0;
    }
}

// Moves by delta pages, counting from the page number on display, so that display is the only
// record of the current page.
void CardListChangePage(int delta)
{
    try {
        CARDLISTSTATE& s = g_CardListState;
        // Hidden until the list draws a card in their cell: a cell past the
        // last card shows no number.
        for (int cell = 0; cell < CARDLIST_CELL_NUM; ++cell) {
            if (s.pCardNo[cell]) {
                s.pCardNo[cell]->SetDspNum(0);
                s.pCardNo[cell]->Show(false);
            }
            if (s.pOwnNum[cell]) {
                s.pOwnNum[cell]->SetDspNum(0);
                s.pOwnNum[cell]->Show(false);
            }
        }
        CBcbItemList* list = List();
        if (!list || !s.pPage) ORV_THROW("!pList");
        // Rounds up: 20 items make (20 + 8) / 9 = 3 pages, and no items make 0.
        const int pages = (list->GetFilterItemNum() + CARDLIST_CELL_NUM - 1) / CARDLIST_CELL_NUM;
        // Zero-based, while the display starts at 1. With 3 pages, going back from page 1 gives -1
        // + 3 = 2, shown as page 3; going forward from page 3 gives 3 - 3 = 0, shown as page 1.
        int target = s.pPage->GetDspNum() - 1 + delta;
        if (target < 0)
            target += pages;
        else if (target >= pages)
            target -= pages;
        // Wrapping adds or subtracts the page count just once, so a larger delta is clamped here.
        // With no pages this yields -1, which the next line raises to 0, so an empty list shows
        // page 1.
        if (target > pages - 1) target = pages - 1;
        if (target < 0) target = 0;
        // The list takes an item position, not a page: page 3 starts at item 18.
        list->SetDspTop(uint32_t(target * CARDLIST_CELL_NUM));
        s.pPage->SetDspNum(target + 1);
    } catch (const char* text) {
        ORV_TRACE_CATCH(text);
    }
}

// Requests the picture and sets the illustrator's name at once, without waiting for the picture to
// be built. An index that is negative, beyond the owned-card table or of a card not owned clears
// both.
void CardListSetBigCard(int32_t ix)
{
    try {
        auto* label = dynamic_cast<CBcbSimpleLabel*>(g_pDesktop ? g_pDesktop->GetObjByID(CARDLIST_ID_ILLUST) : nullptr);
        if (!label) ORV_THROW("!pLabel");
        // Blanked first, so a card without a row in g_vIlnData does not keep the previous name.
        label->SetStr("");
        // The range tests must stay ahead of the table access, since -1 is a normal argument here.
        const bool owned = ix >= 0 && ix < int32_t(OWNCARD_TABLE_SIZE) && GlobalGetOwnCardTbl()[ix] > 0;
        if (!owned) {
            if (g_pCardListLoader) g_pCardListLoader->LoadRequest(-1);
            return;
        }
        if (g_pCardListLoader) g_pCardListLoader->LoadRequest(ix);
        const CARDDATA* card = GlobalGetCardByIx(uint32_t(ix));
        if (!card) ORV_THROW("!pCard");
        // The loop runs to the end, so if several rows name the same card the last one read wins.
        for (const ILNDATA& row : g_vIlnData)
            if (row.cardNo == card->cardNo && row.category == card->category) label->SetStr(row.szName);
    } catch (const char* text) {
        ORV_TRACE_CATCH(text);
    }
}

// GetResult may delete the previous texture, so the sprite record is given the current one each
// time before it is pushed. Without a texture nothing is pushed.
int CardListBigCardDrawCB(CBcbGrPanelDraw*, SPRITEDRAW* tmpl)
{
    CCardTexture* tex = g_pCardListLoader ? g_pCardListLoader->GetResult() : nullptr;
    if (tex && tmpl) {
        // Kept in the global state rather than on the stack, so the address given to the draw list
        // stays valid after this function returns.
        SPRITEDRAW& rec = g_CardListState.bigCard;
        rec = *tmpl;
        rec.pTexture = tex;
        DrawListPushSprite(&rec);
    }
    return 1;
}

void CardListMsgCB(CBcbWin* sender, int code)
{
    try {
        TASKNODE* node = TaskScan(CARDLIST_TASK_ID);
        if (!node) ORV_THROW("can't scan task");
        TASKDESC* task = &node->desc;
        // Clicks count only while the task is in its run step, so a second click on the end button
        // after the fade-out has been set does nothing.
        if (task->progno != FORMSCREEN_STEP_RUN || code != BCBMSG_LCLICK || !sender) return;
        switch (sender->GetId()) {
        case CARDLIST_ID_BACK: CardListChangePage(-1); break;
        case CARDLIST_ID_NEXT: CardListChangePage(1); break;
        case CARDLIST_ID_CHANGELIST: {
            // Switches between 1 and 2: from 1, 2 % 3 = 2; from 2, 3 % 3 = 0, which is turned into
            // 1.
            int next = (g_CardListState.category + 1) % 3;
            CardListSetCardCategory(next == 0 ? 1 : next);
            break;
        }
        // Only the step changes here; CardListExec passes the task on to FormScreenExec, which
        // works from it.
        case CARDLIST_ID_END: task->progno = FORMSCREEN_STEP_FADEOUT; break;
        default: break;
        }
    } catch (const char* text) {
        ORV_TRACE_CATCH(text);
    }
}

// The shared form-screen code does the stepping; this screen supplies its hover handler and a
// function that opens deck choice.
int CardListExec(TASKDESC* task)
{
    static const FORMSCREEN screen = {-1, false, TrackHoveredCard, [] { DeckSelectCreateTask(); }};
    return FormScreenExec(task, screen);
}

// Replaces all rows in g_vIlnData. Rows keep file order, which matters to the lookup in
// CardListSetBigCard.
void CardListInitIlnData()
{
    try {
        g_vIlnData.clear();
        for (int file = 0; file < kIllustFiles; ++file) {
            char path[APP_MAX_PATH + 32];
            snprintf(path, sizeof path, "%sDAT\\iln%03d.csv", g_szBasePath, file);
            CCsvTool table;
            // Ends the reading altogether, so if the first file cannot be loaded the second is not
            // tried.
            if (!table.LoadFromFile(path, 1)) break;
            for (int line = 0; line < table.GetStringNum(); ++line) {
                // A line of fewer than three cells names no one.
                if (table.GetCellNum(line) < 3) continue;
                const char* category = table.GetCellStr(line, 0);
                const char* cardNo = table.GetCellStr(line, 1);
                const char* name = table.GetCellStr(line, 2);
                ILNDATA row = {};
                // atoi gives 0 for text that is not a number, so such a row is stored but matches
                // no card of category 1 or 2.
                row.category = int16_t(atoi(category));
                row.cardNo = int16_t(atoi(cardNo));
                // Only logs; the shortening itself is done by the Mid call, which keeps at most 22
                // bytes of, say, a 30-byte name.
                if (strlen(name) > size_t(kIllustCut))
                    DebugPrintf("%d, %d:WARNING:%s is long\n", row.category, row.cardNo, name);
                StrControl::Mid(name, row.szName, 0, kIllustCut, true);
                g_vIlnData.push_back(row);
            }
        }
        // Looked up after the rows are stored, so a missing label is logged but the names stay
        // loaded.
        auto* label = dynamic_cast<CBcbSimpleLabel*>(g_pDesktop ? g_pDesktop->GetObjByID(CARDLIST_ID_ILLUST) : nullptr);
        if (!label) ORV_THROW("!pLabel");
        label->SetStr("");
    } catch (const char* text) {
        ORV_TRACE_CATCH(text);
    }
}
