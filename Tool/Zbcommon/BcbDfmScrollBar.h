// The scroll bar: an integer position between a minimum and a maximum with a
// page of positions visible at once, moved by one on its two buttons (held,
// after a delay, every frame), by a page on the rail and continuously while
// its cursor is dragged. Every change is told to the related object (an item
// list) straight, not through the form. Bar coordinates start at the bar's
// top-left; the axis is y for a vertical bar and x for a horizontal one.
// Main thread only.
#pragma once
#include <cstdint>

#include "BcbDfm.h"

struct SIZE {
    int32_t cx, cy;
};

enum {
    BCBBAR_KIND_HORIZONTAL = 0,
    BCBBAR_KIND_VERTICAL = 1,
};

// The six pictures by role, in the order the form file names them.
enum {
    BCBBAR_GR_BACK,
    BCBBAR_GR_DECREASE,
    BCBBAR_GR_INCREASE,
    BCBBAR_GR_CURSOR0,
    BCBBAR_GR_CURSOR1,
    BCBBAR_GR_CURSOR2,
    BCBBAR_GR_NUM,
};

// A held button or rail steps at the press, then from this many calls on
// every frame.
constexpr int BCBBAR_REPEAT_DELAY = 20;

class CBcbScrollBar : public CBcbPanelBase {
public:
    ~CBcbScrollBar() override = default;
    int SetNotCommonByStrC(const StrControl& block) override;
    void OnButtonRelease() override;
    void OnLButtonDown(const POINT* pt) override;
    int SetMemberDataByStrC(const StrControl& values) override;
    int ProcSetWindowPos() override;

    // Moves to a valid position and tells the related object.
    void SetPos(int pos);
    // A maximum below the minimum keeps the old one; then AdjustPos.
    void SetMax(int max);
    // Pulls the position back into the valid range.
    void AdjustPos();
    // The position for the cursor dragged to pt (bar coordinates).
    void DragCursor(const POINT* pt);
    // The track between the two buttons.
    int GetMinMaxRect(RECT* out);
    // Pixels per position step, and the cursor's length; 0.0 on failure.
    double GetNotch(int* cursorLength);
    int GetCursorRect(RECT* out);
    void SetIncreaseRect(int width, int height);
    void SetDecreaseRect(int width, int height);

    int GetKind() const { return m_iKind; }
    int GetMax() const { return m_iMax; }
    const char* GetGrNameOf(int role) const { return m_szGr[role]; }
    const RECT& GetIncreaseRect() const { return m_rcIncrease; }
    const RECT& GetDecreaseRect() const { return m_rcDecrease; }

    // Written by the owner (the page) and read by it (the position).
    int32_t m_iMin = 0;
    int32_t m_iPage = 3;
    int32_t m_iPos = 0;

protected:
    // The bar's length along its axis, and a size's.
    int AxisLength() const;
    int AxisOf(const SIZE& s) const { return m_iKind == BCBBAR_KIND_HORIZONTAL ? s.cx : s.cy; }

    char m_szGr[BCBBAR_GR_NUM][CBCWIN_NAME_SIZE] = {};
    int32_t m_iMax = 100;
    int32_t m_iKind = BCBBAR_KIND_VERTICAL;
    RECT m_rcIncrease {};
    RECT m_rcDecrease {};
    SIZE m_sizeIncrease {};
    SIZE m_sizeCur0 {};
    SIZE m_sizeCur2 {};
    SIZE m_sizeCurMid {};
    int32_t m_iHoldCount = 0;
    int32_t m_bDrag = 0;
    POINT m_posPointCursor {};
};
