// The item list: a paged grid of equally sized cells on a form, filled row by
// row. It owns its items (free-standing form objects, never in the form
// tree), keeps the shown ones (filtered, then sorted) apart, shows one page of
// them from a first index, hit-tests the pointer to item ids, reports clicks
// and the hovered item to its form and scrolls through its related scroll
// bar. Only the items of the page on screen hold textures.
// Main thread only.
#pragma once
#include <cstdint>
#include <list>
#include <vector>

#include "BcbDfm.h"
#include "BcbDfmScrollBar.h"

class CPackTexture;
class CBcbItemList;

// An item of an item list; its id is its CBcbWin id, chosen by the owner.
class CBcbItem : public CBcbPanelBase {
public:
    virtual void SetID(int id) { m_iId = id; }
    virtual void ReleaseTexture() {}
    virtual int ReadyTexture() { return 1; }
    // Queues the item at a screen point.
    virtual int DrawTexture(const POINT*) { return 1; }
    virtual int IsTextureReady() { return 1; }
    // A texture that could not be loaded is not tried again until the item
    // leaves the page; the list skips such items.
    virtual int IsTextureFailed() { return 0; }
    // ReadyTexture, remembering a failure.
    virtual int TryTexture() { return ReadyTexture(); }
};

// An item that draws one texture at its own size; this one the empty card cell.
class CBcbItemDraw : public CBcbItem {
public:
    CBcbItemDraw();
    ~CBcbItemDraw() override;
    void Clear() override;
    void ReleaseTexture() override;
    int ReadyTexture() override;
    int DrawTexture(const POINT* pt) override;
    int IsTextureReady() override { return m_pTexture != nullptr; }
    int IsTextureFailed() override { return m_bTexFailed; }
    int TryTexture() override;
    const SPRITEDRAW& GetRecord() const { return m_Draw; }

protected:
    SPRITEDRAW m_Draw;
    CPackTexture* m_pTexture = nullptr;
    int32_t m_bTexFailed = 0;
};

// Answers nonzero for success and sets *keep nonzero for an item to show; the
// third argument is always 0.
using BCBITEMFILTERPROC = int (*)(CBcbItem* item, int* keep, int zero);
// Draws over a cell (counted from 0 row by row); nonzero for success.
using BCBITEMDRAWPROC = int (*)(CBcbItem* item, CBcbItemList* list, int cell);
// A strict "goes before".
using BCBITEMCOMPPROC = bool (*)(CBcbItem* a, CBcbItem* b);

// "TGrList".
class CBcbItemList : public CBcbPanelBase {
public:
    ~CBcbItemList() override;
    // The point is relative to the list.
    void OnMouseRide(int x, int y) override;
    int SetNotCommonByStrC(const StrControl& block) override;
    int ProcDraw() override;
    void Clear() override;
    void OnLButtonDown(const POINT* pt) override;
    void OnRButtonDown(const POINT* pt) override;
    void OnMouseWheel(int, int delta, int x, int y) override;
    // Takes the scroll bar's change notice.
    void GetMsg(CBcbWin* sender, int code) override;
    void EchoRelation(CBcbWin* obj) override;
    int SetMemberDataByStrC(const StrControl& values) override;
    int ActsOncePerPress() const override { return 1; }
    int TakesRightButton() const override { return 1; }

    virtual int OnDrawEachItem(CBcbItem* item, int cell);
    // The id of the shown item under a screen point, or -1.
    virtual int GetItemIDbyPos(const POINT* pt);
    virtual int SortItem();
    // -1 on failure.
    virtual int GetPageColumnNum();
    virtual int GetPageLineNum();
    // Full rows of shown items.
    virtual int GetAllLineNum();
    // The list takes the item over.
    virtual int AddItem(CBcbItem* item);
    virtual CBcbItem* GetItem(int id);
    virtual int GetFilterItemOrder(int id, int* index);
    virtual int GetFilterItemNum() { return int(m_vFilterItem.size()); }
    virtual CBcbItem* GetFilterItem(int index);
    virtual void DelItem(int id);
    virtual void DelAllItem() { Clear(); }
    virtual int SetDspTop(uint32_t index);
    virtual int GetMouseRideID() { return m_iMouseRideID; }

    // Rebuilds the shown items and moves the scroll bar to match.
    int Invalidate();
    int SetFilter(BCBITEMFILTERPROC filter);
    int HasItem(int id);
    std::list<CBcbItem*>::iterator FindItemItarator(int id);
    int GetSpaceH() const { return m_iSpaceH; }
    int GetSpaceV() const { return m_iSpaceV; }

    // Written by the owning screen before it adds items.
    BCBITEMDRAWPROC m_pfnDrawItem = nullptr;
    BCBITEMCOMPPROC m_pfnCompItem = nullptr;
    SIZE m_sizeItem {};
    // Read by the owner on a click.
    int32_t m_iClickID = -1;
    uint32_t dwDspTop = 0;

protected:
    // Every item off the page [first, first + page) lets go of its texture.
    void ReleaseOffPage(uint32_t first);
    int PageSize();

    std::list<CBcbItem*> m_lstItem;
    std::vector<CBcbItem*> m_vFilterItem;
    BCBITEMFILTERPROC m_pfnFilter = nullptr;
    int32_t m_iSpaceH = 0;
    int32_t m_iSpaceV = 0;
    int32_t m_iMouseRideID = -1;
};
