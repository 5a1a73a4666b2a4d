/*
 * Keeps a scroll bar's position, turns it into a cursor rectangle and turns mouse input back into
 * a position. Loading copies property strings into the kind, the picture names and the relation.
 * The geometry flows from the two button rectangles through GetMinMaxRect to GetNotch, whose
 * result both GetCursorRect and DragCursor use. Every move ends in SetPos, which decides whether a
 * position is valid and tells the related object. OnLButtonDown keeps a hold counter and a drag
 * mark between calls, and OnButtonRelease resets both.
 */
#include "BcbDfmScrollBar.h"

#include <algorithm>
#include <cstring>

#include "log.h"

namespace {

// The right and bottom edges lie outside, so a point on the border between a button and the track
// belongs to only one of them.
bool InRect(const RECT& r, const POINT& p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

}  // namespace

int CBcbScrollBar::SetNotCommonByStrC(const StrControl& block)
{
    static const char* const kNames[] = {"Kind",        "NameBackGr",  "NameDecreaseGr", "NameIncreaseGr",
                                         "NameCursor0", "NameCursor1", "NameCursor2",    "Relation",
                                         nullptr};
    StrControl values;
    // Reserves one line per name. SetMemberDataByStrC reads them back by the same index: 0 is the
    // kind, 1 to 6 the pictures, 7 the relation.
    for (int j = 0; kNames[j]; ++j) values.Add("");
    if (!ReadProperties(block, kNames, values, nullptr)) return 0;
    return SetMemberDataByStrC(values);
}

int CBcbScrollBar::SetMemberDataByStrC(const StrControl& values)
{
    try {
        const char* kind = values.GetLine(0);
        // Any other kind, an empty one included, leaves the member as it was, which is vertical by
        // default.
        if (*kind && strcmp(kind, "sbHorizontal") == 0) m_iKind = BCBBAR_KIND_HORIZONTAL;
        for (int role = 0; role < BCBBAR_GR_NUM; ++role) {
            const char* name = values.GetLine(1 + role);
            // A length equal to the buffer size is refused too, because the terminating zero needs
            // a place.
            if (strlen(name) >= size_t(CBCWIN_NAME_SIZE)) {
                DebugPrintf("%s\n", name);
                ORV_THROW("too long name");
            }
            strcpy(m_szGr[role], name);
        }
        // Of the six pictures only the cursor's repeated middle piece is required; the other names
        // may stay empty.
        if (!m_szGr[BCBBAR_GR_CURSOR1][0]) ORV_THROW("カーソル繰り返し部分がない");
        const char* relation = values.GetLine(7);
        if (*relation) {
            if (strlen(relation) >= size_t(CBCWIN_NAME_SIZE)) ORV_THROW("too long name");
            strcpy(m_szRelation, relation);
        }
        return 1;
    } catch (const char* e) {
        DebugPrintf("%s:%s\n", "CBcbScrollBar::SetMemberDataByStrC", e);
        BcbSetLoadFail(e);
        return 0;
    }
}

int CBcbScrollBar::ProcSetWindowPos()
{
    // The increase button stays at the far end of a bar that changes size.
    if (m_sizeIncrease.cx > 0 || m_sizeIncrease.cy > 0) SetIncreaseRect(m_sizeIncrease.cx, m_sizeIncrease.cy);
    return 1;
}

int CBcbScrollBar::AxisLength() const { return m_iKind == BCBBAR_KIND_HORIZONTAL ? GetWidth() : GetHeight(); }

void CBcbScrollBar::SetPos(int pos)
{
    if (pos > m_iMax || pos < m_iMin) return;
    const int old = m_iPos;
    // With a maximum of 100 and a page of 3 the last valid position is 98, since 98 + 3 - 1 = 100.
    // The minimum is accepted even when the range is shorter than a page. A refused position is
    // not clamped: the bar stays where it is.
    if (pos == m_iMin || int64_t(pos) + m_iPage - 1 <= m_iMax) m_iPos = pos;
    if (m_iPos == old) return;
    DebugPrintf("bar change %d\n", m_iPos);
    // Sent after the new position is stored, so the receiver can read it, and not sent when
    // nothing changed.
    if (m_pRelation) m_pRelation->GetMsg(this, BCBMSG_BAR_CHANGE);
}

void CBcbScrollBar::SetMax(int max)
{
    if (max >= m_iMin) m_iMax = max;
    // Runs even when the new maximum was refused, so a page size the owner changed beforehand is
    // taken into account as well.
    AdjustPos();
}

void CBcbScrollBar::AdjustPos()
{
    if (int64_t(m_iMax) >= int64_t(m_iPos) + m_iPage) return;
    if (int64_t(m_iMax) - m_iMin >= m_iPage)
        SetPos(m_iMax - m_iPage + 1);
    else
        SetPos(m_iMin);
}

int CBcbScrollBar::GetMinMaxRect(RECT* out)
{
    *out = {0, 0, GetWidth(), GetHeight()};
    if (m_iKind == BCBBAR_KIND_HORIZONTAL) {
        out->left = m_rcDecrease.right;
        out->right = m_rcIncrease.left;
        // Buttons that touch or overlap leave no track, and every calculation built on it has to
        // give up.
        if (out->left >= out->right) {
            DebugPrintf("l:%d, r:%d\n", out->left, out->right);
            DebugPrintf("%s:%s\n", "CBcbScrollBar::GetMinMaxRect", "invalid value");
            return 0;
        }
    } else {
        out->top = m_rcDecrease.bottom;
        out->bottom = m_rcIncrease.top;
        if (out->top >= out->bottom) {
            DebugPrintf("t:%d, b:%d\n", out->top, out->bottom);
            DebugPrintf("%s:%s\n", "CBcbScrollBar::GetMinMaxRect", "invalid value");
            return 0;
        }
    }
    return 1;
}

double CBcbScrollBar::GetNotch(int* cursorLength)
{
    RECT track;
    if (!GetMinMaxRect(&track)) {
        DebugPrintf("%s:%s\n", "CBcbScrollBar::GetNotch", "");
        if (cursorLength) *cursorLength = 0;
        return 0.0;
    }
    const int64_t length = m_iKind == BCBBAR_KIND_HORIZONTAL ? track.right - track.left : track.bottom - track.top;
    const int64_t range = int64_t(m_iMax) - m_iMin + 1;
    const int64_t least = AxisOf(m_sizeCur0) + AxisOf(m_sizeCur2);
    // With a track of 200 pixels, a range of 0 to 99 and a page of 10, the cursor is 200 * 10 /
    // 100 = 20 pixels long and a step is (200 - 20) / (100 - 10) = 2.0 pixels.
    int64_t cursor = range > 0 ? length * m_iPage / range : length;
    // The cursor is never shorter than its two end pieces together, unless the track itself is
    // shorter.
    cursor = std::min(std::max(cursor, least), length);
    if (cursorLength) *cursorLength = int(cursor);
    // Everything fits on one page, so there is nowhere to move; this also keeps the divisor below
    // above zero.
    if (range <= m_iPage) return 0.0;
    return double(length - cursor) / double(range - m_iPage);
}

int CBcbScrollBar::GetCursorRect(RECT* out)
{
    RECT track;
    if (!GetMinMaxRect(&track)) {
        DebugPrintf("%s:%s\n", "CBcbScrollBar::GetCursorRect", "");
        return 0;
    }
    int length = 0;
    const double notch = GetNotch(&length);
    const int start = int(double(m_iPos - m_iMin) * notch);
    *out = track;
    if (m_iKind == BCBBAR_KIND_HORIZONTAL) {
        out->left = track.left + start;
        out->right = out->left + length;
    } else {
        out->top = track.top + start;
        out->bottom = out->top + length;
    }
    return 1;
}

void CBcbScrollBar::SetIncreaseRect(int width, int height)
{
    m_sizeIncrease = {width, height};
    // Anchored to the bottom right corner, so it depends on the current size of the bar and must
    // be computed again when that changes.
    m_rcIncrease = {GetWidth() - width, GetHeight() - height, GetWidth(), GetHeight()};
}

void CBcbScrollBar::SetDecreaseRect(int width, int height) { m_rcDecrease = {0, 0, width, height}; }

void CBcbScrollBar::DragCursor(const POINT* pt)
{
    RECT track;
    int length = 0;
    const double notch = GetNotch(&length);
    // A step of 0.0 would be a divisor below. It stands for a missing track, a range within one
    // page or a cursor that fills the track.
    if (notch == 0.0 || !GetMinMaxRect(&track)) return;
    const bool horizontal = m_iKind == BCBBAR_KIND_HORIZONTAL;
    const int want = horizontal ? pt->x - m_posPointCursor.x : pt->y - m_posPointCursor.y;
    const int start = horizontal ? track.left : track.top;
    // Reverses GetCursorRect: at 2.0 pixels a step, a cursor start 31 pixels into the track gives
    // 15 steps above the minimum.
    int pos = m_iMin + int(double(want - start) / notch);
    // A fast drag past an end still reaches that end.
    pos = std::max(m_iMin, std::min(pos, m_iMax - m_iPage + 1));
    SetPos(pos);
}

void CBcbScrollBar::OnLButtonDown(const POINT* pt)
{
    try {
        if (!pt || !CheckEnableMsgProc()) return;
        RECT rc;
        if (!GetClientRect(&rc)) ORV_THROW("!GetClientRect");
        const POINT p {pt->x - rc.left, pt->y - rc.top};
        // The counter is 0 at the press and reaches the delay after that many held calls; the
        // calls in between only count.
        const bool firstOrRepeat = m_iHoldCount == 0 || m_iHoldCount >= BCBBAR_REPEAT_DELAY;
        if (InRect(m_rcDecrease, p)) {
            if (firstOrRepeat) SetPos(m_iPos - 1);
            ++m_iHoldCount;
            return;
        }
        if (InRect(m_rcIncrease, p)) {
            if (firstOrRepeat) SetPos(m_iPos + 1);
            ++m_iHoldCount;
            return;
        }
        RECT cursor;
        if (!GetCursorRect(&cursor)) ORV_THROW("");
        if (InRect(cursor, p)) {
            m_iHoldCount = 0;
            if (m_bDrag) {
                DragCursor(&p);
            } else {
                // Remembers where inside the cursor it was gripped, so that the cursor does not
                // jump its start to the pointer on the first drag.
                m_posPointCursor = {p.x - cursor.left, p.y - cursor.top};
                DebugPrintf("m_posPointCursor = %d, %d\n", m_posPointCursor.x, m_posPointCursor.y);
                m_bDrag = 1;
            }
            return;
        }
        // The pointer may leave the cursor during a drag; without this test the rail below would
        // start paging.
        if (m_bDrag) {
            m_iHoldCount = 0;
            DragCursor(&p);
            return;
        }
        const bool before = m_iKind == BCBBAR_KIND_HORIZONTAL ? p.x < cursor.left : p.y < cursor.top;
        if (firstOrRepeat) SetPos(before ? m_iPos - m_iPage : m_iPos + m_iPage);
        ++m_iHoldCount;
    } catch (const char* e) {
        DebugPrintf("%s:%s\n", "CBcbScrollBar::OnLButtonDown", e);
    }
}

void CBcbScrollBar::OnButtonRelease()
{
    if (!CheckEnableMsgProc()) return;
    m_iHoldCount = 0;
    m_bDrag = 0;
}
