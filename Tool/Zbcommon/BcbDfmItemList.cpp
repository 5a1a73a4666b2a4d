/*
 * Fills, filters, sorts, draws and hit-tests a grid of items whose textures are loaded page by
 * page. Adding, deleting or filtering runs Invalidate, which rebuilds the shown vector from the
 * owned list and puts the related scroll bar on the row of dwDspTop. The bar's change notice comes
 * back through GetMsg, which turns the row into a first index and has SetDspTop swap the textures.
 * Drawing and hit testing both count cells from dwDspTop with the same step of item size plus gap,
 * so the two must be changed together. Callbacks and the item size have to be set before items go
 * in, because every AddItem already uses them.
 */
#include "BcbDfmItemList.h"

#include <algorithm>
#include <cstring>

#include "bcbDrawObj.h"
#include "log.h"
#include "texture.h"

namespace {

// Declared at the full name size because GetTexArray is handed its address as a table of one such
// name.
constexpr char kEmptyCell[CBCWIN_NAME_SIZE] = "cardbgsmall.bmp";
// The gaps a form file may give, in pixels.
constexpr long kSpaceMax = 1000;

}  // namespace

// ---------------------------------------------------------------- items

CBcbItemDraw::CBcbItemDraw() { BcbDrawInit(&m_Draw); }

CBcbItemDraw::~CBcbItemDraw() { CBcbItemDraw::Clear(); }

// The draw record's pointer is reset only after the release succeeded, so a failed release leaves
// record and texture as they were. The failure flag is not touched here; ReleaseTexture resets it.
void CBcbItemDraw::Clear()
{
    if (!m_pTexture) return;
    if (!ClearTexArray(&m_pTexture, 1)) {
        DebugPrintf("%s:%s\n", "CBcbItemDraw::Clear", "release tex");
        return;
    }
    m_Draw.pTexture = nullptr;
}

// Resetting the failure flag is what gives an unloadable item a new try when its page is shown
// again.
void CBcbItemDraw::ReleaseTexture()
{
    Clear();
    m_bTexFailed = 0;
}

int CBcbItemDraw::ReadyTexture()
{
    if (!GetTexArray(&m_pTexture, 1, &kEmptyCell)) {
        DebugPrintf("%s:%s\n", "CBcbItemDraw::ReadyTexture", "!GetTexArray");
        return 0;
    }
    m_Draw.pTexture = m_pTexture;
    return 1;
}

// Answers 0 at once after an earlier failure, so a bad texture costs one load attempt per stay on
// the page rather than one per frame.
int CBcbItemDraw::TryTexture()
{
    if (m_bTexFailed) return 0;
    if (ReadyTexture()) return 1;
    m_bTexFailed = 1;
    return 0;
}

// Answers 1 even when the texture is missing, since ProcDraw gives up the whole page at the first
// 0.
int CBcbItemDraw::DrawTexture(const POINT* pt)
{
    if (!IsVisible() || !pt) return 1;
    if (m_Draw.pTexture) {
        m_Draw.x = pt->x;
        m_Draw.y = pt->y;
        DrawListPushSprite(&m_Draw);
        return 1;
    }
    // Loaded now, drawn from the next frame; one that fails stays out of the
    // page's drawing, the other cells still draw.
    if (!m_bTexFailed && !TryTexture()) DebugPrintf("%s:%s\n", "CBcbItemDraw::DrawTexture", "!ReadyTexture");
    return 1;
}

// ---------------------------------------------------------------- list

CBcbItemList::~CBcbItemList() { CBcbItemList::Clear(); }

// The two lines added beforehand are the slots for the two names, in the same order;
// SetMemberDataByStrC reads them by that index.
int CBcbItemList::SetNotCommonByStrC(const StrControl& block)
{
    static const char* const kNames[] = {"SpaceH", "SpaceV", nullptr};
    StrControl values;
    values.Add("");
    values.Add("");
    if (!ReadProperties(block, kNames, values, nullptr)) return 0;
    return SetMemberDataByStrC(values);
}

// A blank value keeps the member's present gap. The values are stored one by one, so a bad SpaceV
// leaves a new SpaceH in place.
int CBcbItemList::SetMemberDataByStrC(const StrControl& values)
{
    int32_t* members[2] = {&m_iSpaceH, &m_iSpaceV};
    for (int j = 0; j < 2; ++j) {
        const char* v = values.GetLine(j);
        if (!*v) continue;
        if (!BcbParseInt(v, -kSpaceMax, kSpaceMax, members[j])) {
            BcbSetLoadFail("SpaceH or SpaceV not an integer of -1000..1000");
            return 0;
        }
    }
    return 1;
}

// Column n ends exactly n steps from the left edge, because each step is the gap followed by the
// item. With items 40 wide and a gap of 10, a client width of 208 gives 208 / 50 = 4 columns, the
// same number ProcDraw fits. A client area narrower than one step gives 0, which callers must tell
// from a usable count just as they do -1.
int CBcbItemList::GetPageColumnNum()
{
    RECT rc;
    if (!GetClientRect(&rc)) return -1;
    if (m_sizeItem.cx < 1 || m_sizeItem.cy < 1) {
        DebugPrintf("cx:%d, cy:%d\n", m_sizeItem.cx, m_sizeItem.cy);
        DebugPrintf("%s:%s\n", "CBcbItemList::GetPageColumnNum", "size illegal");
        return -1;
    }
    // A gap may be negative, so the sum is tested before it is used as a divisor.
    const int w = m_sizeItem.cx + m_iSpaceH;
    if (w < 1) {
        DebugPrintf("cx:%d, spaceH:%d\n", m_sizeItem.cx, m_iSpaceH);
        DebugPrintf("%s:%s\n", "CBcbItemList::GetPageColumnNum", "size or space illegal");
        return -1;
    }
    return (rc.right - rc.left) / w;
}

int CBcbItemList::GetPageLineNum()
{
    RECT rc;
    if (!GetClientRect(&rc)) return -1;
    if (m_sizeItem.cx < 1 || m_sizeItem.cy < 1) {
        DebugPrintf("cx:%d, cy:%d\n", m_sizeItem.cx, m_sizeItem.cy);
        DebugPrintf("%s:%s\n", "CBcbItemList::GetPageLineNum", "size illegal");
        return -1;
    }
    const int h = m_sizeItem.cy + m_iSpaceV;
    if (h < 1) {
        DebugPrintf("cy:%d, spaceV:%d\n", m_sizeItem.cy, m_iSpaceV);
        DebugPrintf("%s:%s\n", "CBcbItemList::GetPageLineNum", "size or space illegal");
        return -1;
    }
    return (rc.bottom - rc.top) / h;
}

// The division drops a partly filled last row: 23 shown items in 5 columns give 4. Invalidate
// allows for that row when it limits the scroll position.
int CBcbItemList::GetAllLineNum()
{
    const int columns = GetPageColumnNum();
    if (columns < 1) {
        DebugPrintf("%s:%s\n", "CBcbItemList::GetAllLineNum", "");
        return -1;
    }
    return int(m_vFilterItem.size()) / columns;
}

// Turns both the -1 of a failure and a count of 0 into an empty page, so callers can add the
// result to an index unchecked.
int CBcbItemList::PageSize()
{
    const int columns = GetPageColumnNum(), lines = GetPageLineNum();
    return columns > 0 && lines > 0 ? columns * lines : 0;
}

int CBcbItemList::GetItemIDbyPos(const POINT* pt)
{
    try {
        RECT rc;
        if (!pt || !GetClientRect(&rc)) ORV_THROW("!GetClientRect");
        const int w = m_sizeItem.cx + m_iSpaceH, h = m_sizeItem.cy + m_iSpaceV;
        if (w <= 0 || h <= 0) {
            DebugPrintf("cx:%d, cy:%d\n", m_sizeItem.cx, m_sizeItem.cy);
            ORV_THROW("");
        }
        const int dx = pt->x - rc.left, dy = pt->y - rc.top;
        // Must come before the divisions, which round toward zero: an offset of -3 would otherwise
        // land in column 0.
        if (dx < 0 || dy < 0) return -1;
        const int row = dy / h, column = dx / w;
        const int columns = GetPageColumnNum();
        // Rejects the strip right of or below the last whole cell, where the column number would
        // run into the next row's items.
        if (row >= GetPageLineNum() || column >= columns) return -1;
        // The gap and the first pixel after it are no part of the item.
        if (dx % w <= m_iSpaceH || dy % h <= m_iSpaceV) return -1;
        // Row 1, column 2 in 5 columns with dwDspTop 10 is index 10 + 5 + 2 = 17. The sum is 64
        // bits wide so that a large first index cannot wrap into the valid range.
        const uint64_t index = uint64_t(dwDspTop) + uint64_t(row) * uint64_t(columns) + uint64_t(column);
        return index < m_vFilterItem.size() ? m_vFilterItem[size_t(index)]->GetId() : -1;
    } catch (const char* e) {
        DebugPrintf("%s\n", GetFullName() ? GetFullName() : "");
        DebugPrintf("%s:%s\n", "CBcbItemList::GetItemIDbyPos", e);
        return -1;
    }
}

int CBcbItemList::ProcDraw()
{
    RECT rc;
    if (!GetClientRect(&rc)) return DrawFailed("!GetClientRect");
    const int cx = m_sizeItem.cx, cy = m_sizeItem.cy;
    // A step below 1 would keep the loops from advancing, so the check that follows also guards
    // against an endless draw.
    const int stepX = cx + m_iSpaceH, stepY = cy + m_iSpaceV;
    // No cell fits (or none has a size): an empty page.
    if (cx < 1 || cy < 1 || stepX < 1 || stepY < 1) return 1;
    int n = 0;
    for (int y = rc.top + m_iSpaceV; y + cy <= rc.bottom; y += stepY) {
        for (int x = rc.left + m_iSpaceH; x + cx <= rc.right; x += stepX, ++n) {
            // n runs on across rows and is the cell number passed to OnDrawEachItem; the item
            // itself comes from that number plus the first index.
            const uint64_t index = uint64_t(dwDspTop) + uint64_t(n);
            if (index >= m_vFilterItem.size()) return 1;
            CBcbItem* item = m_vFilterItem[size_t(index)];
            const POINT at {x, y};
            if (!item->DrawTexture(&at) || !OnDrawEachItem(item, n)) {
                DebugPrintf("top:%d, count:%d\n", int(dwDspTop), n);
                return DrawFailed("");
            }
        }
    }
    return 1;
}

// Runs after the item's own DrawTexture, so what the callback queues comes later. Having no
// callback counts as success; a callback's 0 ends the drawing of the page.
int CBcbItemList::OnDrawEachItem(CBcbItem* item, int cell)
{
    if (!m_pfnDrawItem || m_pfnDrawItem(item, this, cell)) return 1;
    DebugPrintf("%s, count:%d\n", item && item->GetFullName() ? item->GetFullName() : "", cell);
    DebugPrintf("%s:%s\n", "CBcbItemList::OnDrawEachItem", "");
    return 0;
}

void CBcbItemList::OnMouseRide(int x, int y)
{
    if (!CheckEnableMsgProc()) return;
    RECT rc;
    if (!GetClientRect(&rc)) return;
    // The ride point is relative to the list, while GetItemIDbyPos expects screen coordinates.
    const POINT at {rc.left + x, rc.top + y};
    const int id = GetItemIDbyPos(&at);
    // The form hears of changes only, including the change to -1 when the pointer moves onto a gap
    // or an empty cell. The new id is stored before the notice so that the form can read it while
    // handling it.
    if (id == m_iMouseRideID) return;
    m_iMouseRideID = id;
    NotifyForm(BCBMSG_ITEM_MOUSERIDE);
}

void CBcbItemList::OnLButtonDown(const POINT* pt)
{
    if (!CheckEnableMsgProc()) return;
    const int id = GetItemIDbyPos(pt);
    // Unlike hovering, a click beside the items is not reported and leaves the last clicked id
    // standing.
    if (id == -1) return;
    m_iClickID = id;
    NotifyForm(BCBMSG_ITEM_LCLICK);
}

void CBcbItemList::OnRButtonDown(const POINT* pt)
{
    if (!CheckEnableMsgProc()) return;
    const int id = GetItemIDbyPos(pt);
    if (id == -1) return;
    m_iClickID = id;
    NotifyForm(BCBMSG_ITEM_RCLICK);
}

// Moves the bar by delta rows and leaves the list alone; the page follows when the bar's notice
// reaches GetMsg.
void CBcbItemList::OnMouseWheel(int, int delta, int, int)
{
    auto* bar = dynamic_cast<CBcbScrollBar*>(m_pRelation);
    if (delta && bar) bar->SetPos(bar->m_iPos + delta);
}

// Without a comparator the items stay in the order they were added. Items that compare equal keep
// that order too, as Invalidate refills the vector from the owned list before sorting.
int CBcbItemList::SortItem()
{
    if (!m_pfnCompItem) return 0;
    // A merge sort stays inside the array whatever the comparator answers.
    std::stable_sort(m_vFilterItem.begin(), m_vFilterItem.end(), m_pfnCompItem);
    return 1;
}

// Walks the owned list rather than the shown one, so items the filter has just hidden let go as
// well. Failed items are included to reset their flag. With a page size of 0 the range is empty
// and everything is released.
void CBcbItemList::ReleaseOffPage(uint32_t first)
{
    const size_t begin = std::min(size_t(first), m_vFilterItem.size());
    const size_t end = std::min(begin + size_t(PageSize()), m_vFilterItem.size());
    const auto pageBegin = m_vFilterItem.begin() + std::ptrdiff_t(begin);
    const auto pageEnd = m_vFilterItem.begin() + std::ptrdiff_t(end);
    for (CBcbItem* item : m_lstItem) {
        if (!item->IsTextureReady() && !item->IsTextureFailed()) continue;
        if (std::find(pageBegin, pageEnd, item) == pageEnd) item->ReleaseTexture();
    }
}

// If the filter callback reports an error, the rebuild stops with the items gathered so far,
// unsorted, and the bar is not moved.
int CBcbItemList::Invalidate()
{
    try {
        m_vFilterItem.clear();
        for (CBcbItem* item : m_lstItem) {
            if (!m_pfnFilter) {
                m_vFilterItem.push_back(item);
                continue;
            }
            int keep = 0;
            if (!m_pfnFilter(item, &keep, 0)) ORV_THROW("");
            if (keep) m_vFilterItem.push_back(item);
        }
        SortItem();
        if (m_pRelation) {
            auto* bar = dynamic_cast<CBcbScrollBar*>(m_pRelation);
            if (!bar) {
                DebugPrintf("relation is %s\n", m_pRelation->GetFullName() ? m_pRelation->GetFullName() : "");
                ORV_THROW("relation is not scrollbar");
            }
            // Without a column there are no rows to scroll.
            const int columns = GetPageColumnNum();
            if (columns > 0) {
                const int all = GetAllLineNum();
                bar->SetMax(all);
                int top = int(dwDspTop / uint32_t(columns));
                // The + 1 makes room for a partly filled last row. With 23 items, 5 columns and 3
                // lines, last is 4 - 3 + 1 = 2, and the page from row 2 shows items 10 to 22. When
                // everything fits, last can be negative, hence the second clamp to 0.
                const int last = all - GetPageLineNum() + 1;
                if (top > last) top = last;
                if (top < 0) top = 0;
                bar->SetPos(top);
            }
        }
        // Reads dwDspTop only after the bar was set, so a change of the first index made through
        // GetMsg in the meantime is respected.
        ReleaseOffPage(dwDspTop);
        return 1;
    } catch (const char* e) {
        DebugPrintf("%s:%s\n", "CBcbItemList::Invalidate", e);
        return 0;
    }
}

// Leaving items are released before new ones are loaded, so two full pages of textures are not
// held at once; items on both pages keep theirs. An index past the end becomes the last item, 30
// of 23 giving 22.
int CBcbItemList::SetDspTop(uint32_t index)
{
    const size_t count = m_vFilterItem.size();
    if (count == 0) {
        dwDspTop = 0;
        ReleaseOffPage(0);
        return 1;
    }
    if (index >= count) index = uint32_t(count - 1);
    ReleaseOffPage(index);
    const size_t end = std::min(size_t(index) + size_t(PageSize()), count);
    for (size_t i = index; i < end; ++i) {
        CBcbItem* item = m_vFilterItem[i];
        if (item->IsTextureReady() || item->IsTextureFailed()) continue;
        // One that fails is left out of the page; the page is still shown.
        if (!item->TryTexture()) {
            DebugPrintf("ix:%d\n", int(i));
            DebugPrintf("%s:%s\n", "CBcbItemList::SetDspTop", "ready texture");
        }
    }
    dwDspTop = index;
    return 1;
}

void CBcbItemList::GetMsg(CBcbWin* sender, int code)
{
    if (code != BCBMSG_BAR_CHANGE) return;
    try {
        if (!sender || sender != m_pRelation) {
            DebugPrintf("sender is %s\n", sender && sender->GetFullName() ? sender->GetFullName() : "");
            ORV_THROW("not relation");
        }
        auto* bar = dynamic_cast<CBcbScrollBar*>(sender);
        if (!bar) ORV_THROW("is not scrollbar");
        const int columns = GetPageColumnNum();
        // Bar position 3 with 5 columns gives first index 15. The product is taken in 64 bits and
        // capped before it is narrowed to the index type.
        const int64_t top = columns > 0 && bar->m_iPos > 0 ? int64_t(columns) * bar->m_iPos : 0;
        if (!SetDspTop(uint32_t(std::min<int64_t>(top, UINT32_MAX)))) {
            DebugPrintf("dwDspTop:%d\n", int(dwDspTop));
            ORV_THROW("!SetDspTop");
        }
        // Has to follow SetDspTop: Invalidate computes the bar's row from dwDspTop and would
        // otherwise move the bar back to the old row.
        Invalidate();
    } catch (const char* e) {
        DebugPrintf("%s\n", GetFullName() ? GetFullName() : "");
        DebugPrintf("%s:%s\n", "CBcbItemList::GetMsg", e);
    }
}

void CBcbItemList::EchoRelation(CBcbWin* obj)
{
    if (!dynamic_cast<CBcbScrollBar*>(obj)) {
        DebugPrintf("pBcbWin is %s\n", obj && obj->GetFullName() ? obj->GetFullName() : "");
        DebugPrintf("%s:%s\n", "CBcbItemList::EchoRelation", "not scrollbar");
        return;
    }
    m_pRelation = obj;
}

// Each call rebuilds and sorts the whole shown list. The answer is 1 once the item is owned, even
// if that rebuild failed.
int CBcbItemList::AddItem(CBcbItem* item)
{
    if (!item) return 0;
    m_lstItem.push_back(item);
    Invalidate();
    return 1;
}

std::list<CBcbItem*>::iterator CBcbItemList::FindItemItarator(int id)
{
    return std::find_if(m_lstItem.begin(), m_lstItem.end(), [id](CBcbItem* i) { return i->GetId() == id; });
}

int CBcbItemList::HasItem(int id) { return FindItemItarator(id) != m_lstItem.end(); }

CBcbItem* CBcbItemList::GetItem(int id)
{
    auto it = FindItemItarator(id);
    return it == m_lstItem.end() ? nullptr : *it;
}

int CBcbItemList::GetFilterItemOrder(int id, int* index)
{
    for (size_t i = 0; i < m_vFilterItem.size(); ++i) {
        if (m_vFilterItem[i]->GetId() != id) continue;
        if (index) *index = int(i);
        return 1;
    }
    if (index) *index = -1;
    return 0;
}

CBcbItem* CBcbItemList::GetFilterItem(int index)
{
    return index >= 0 && size_t(index) < m_vFilterItem.size() ? m_vFilterItem[size_t(index)] : nullptr;
}

// The item leaves both containers before it is deleted, so the rebuild never meets a dangling
// pointer. If ids repeat, the first match in adding order goes.
void CBcbItemList::DelItem(int id)
{
    auto it = FindItemItarator(id);
    if (it != m_lstItem.end()) {
        CBcbItem* item = *it;
        m_lstItem.erase(it);
        m_vFilterItem.erase(std::remove(m_vFilterItem.begin(), m_vFilterItem.end(), item), m_vFilterItem.end());
        delete item;
    }
    Invalidate();
}

int CBcbItemList::SetFilter(BCBITEMFILTERPROC filter)
{
    m_pfnFilter = filter;
    return Invalidate();
}

// The items are moved to a local list first, so the object is already empty while their
// destructors run. Filter, comparator and draw callback remain set for the next filling.
void CBcbItemList::Clear()
{
    std::list<CBcbItem*> items;
    items.swap(m_lstItem);
    m_vFilterItem.clear();
    for (CBcbItem* item : items) delete item;
    m_iClickID = -1;
    m_iMouseRideID = -1;
    dwDspTop = 0;
}
