// The form object model: every object of the retained-mode interface is a
// CBcbWin, a tree node with a rectangle relative to its parent, an id, a
// style word and one related object. The desktop is the root, each loaded
// form a direct child of it, the controls the form's descendants. Objects
// never draw directly: the draw traversal calls each visible object's
// ProcDraw, which queues records into the frame's draw list.
// Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "TreeClass.h"
#include "drawList.h"
#include "objIdTable.h"
#include "strControl.h"

struct POINT {
    int32_t x, y;
};

constexpr uint32_t CBCWIN_STYLE_VISIBLE = 0x10000000;
constexpr uint32_t CBCWIN_STYLE_DISABLED = 0x08000000;
// Image, frame and relation names hold at most 63 characters.
constexpr int CBCWIN_NAME_SIZE = 64;
constexpr int CBCWIN_PAR_TAG_NUM = 4;

// Event codes an object reports to its form.
enum {
    BCBMSG_EDIT_ENTER = 0,
    BCBMSG_EDIT_KILLFOCUS = 1,
    BCBMSG_MOUSERIDE = 2,
    BCBMSG_LCLICK = 3,
    BCBMSG_RCLICK = 4,
    BCBMSG_CHECK = 5,
    BCBMSG_DRAG = 6,
    BCBMSG_BAR_CHANGE = 7,
    BCBMSG_ITEM_LCLICK = 8,
    BCBMSG_ITEM_RCLICK = 9,
    BCBMSG_ITEM_MOUSERIDE = 10,
    BCBMSG_ANIM_END = 11,
};

class CBcbWin;
class CBcbForm;
class CBcbDesktop;
using BCBMSGPROC = void (*)(CBcbWin* sender, int code);
// Answers nonzero to go on.
using BCBENUMPROC = int (*)(CBcbWin* obj, void* arg1, void* arg2);
using BCBWINLIST = std::vector<CBcbWin*>;

class CBcbWin : public CTree {
public:
    CBcbWin() = default;
    ~CBcbWin() override = default;

    virtual void OnShow(bool) {}
    // The point is relative to the object's own origin.
    virtual void OnMouseRide(int, int) {}
    // The lines of the object's block after its common properties.
    virtual int SetNotCommonByStrC(const StrControl&) { return 1; }
    virtual int ProcSetWindowPos() { return 0; }
    virtual int ProcDraw() { return 0; }
    virtual void Clear() {}
    virtual int OnChangeVisible(bool) { return 1; }
    virtual void OnButtonRelease() {}
    // May the object take input: on a form of the desktop, outside any other
    // form that is modal, itself visible and enabled.
    virtual int CheckEnableMsgProc();
    virtual int SetWindowPos(int x, int y, int width, int height);
    // Builds the object from its form-file block; i is on the first line of
    // the block's properties and ends on the last line the object read.
    virtual int CreateByStrC(const StrControl& lines, int& i, const char* name, const char* fullName, uint32_t style);
    // Draws this object, its subtree and its following siblings with theirs.
    virtual int Draw();
    // Client coordinates.
    virtual void OnLButtonDown(const POINT*) {}
    virtual void OnRButtonDown(const POINT*) {}
    virtual void OnMouseWheel(int, int, int, int) {}
    virtual void GetMsg(CBcbWin*, int) {}
    virtual int LinkRelation();
    virtual void EchoRelation(CBcbWin*) {}
    virtual CBcbWin* GetRelation() { return m_pRelation; }
    // Makes this object the desktop's focus object; answers the previous one.
    virtual CBcbWin* SetFocus();
    virtual void OnKillFocus() {}
    virtual void OnSetFocus() {}
    virtual void OnEnter() {}
    // The desktop's dispatch rules by class: a held left button reaches an
    // object every frame unless it acts once per press; the right button
    // reaches only the objects that take it.
    virtual int ActsOncePerPress() const { return 0; }
    virtual int TakesRightButton() const { return 0; }
    virtual CBcbForm* AsForm() { return nullptr; }
    virtual CBcbDesktop* AsDesktop() { return nullptr; }

    using CTree::Create;
    int Create(const char* name, const char* fullName, int left, int top, int right, int bottom, uint32_t style,
               uint32_t number);
    void Show(bool shown);
    void Enable(bool enabled);
    int SetStyle(uint32_t bits, bool on);
    bool IsVisible() const { return (m_dwStyle & CBCWIN_STYLE_VISIBLE) != 0; }
    bool IsDisabled() const { return (m_dwStyle & CBCWIN_STYLE_DISABLED) != 0; }
    int GetClientRect(RECT* out);
    int GetAbsolutePos(POINT* out, bool reset);
    // The hit test: p in the parent's coordinates; later siblings first.
    int GetIDbyPos(POINT p, CBcbWin** out);
    // Gives every object of the traversal the id fn answers for its full
    // name. A name without id is written to the log and keeps -1, the others
    // still get theirs, and the call answers 0.
    int SetIdByCallBack(OBJIDPROC fn);
    CBcbWin* GetObjByID(int id);
    int EnumObjByCB(BCBENUMPROC cb, void* arg1, void* arg2);
    void NotifyForm(int code);
    CBcbForm* GetForm();
    CBcbDesktop* GetDesktop();
    // The full name without the form's name and "_"; fails unless the full
    // name starts with them.
    int GetNameRemoveFormName(char* out, size_t size);
    void BroadcastButtonRelease();

    int GetId() const { return m_iId; }
    void SetId(int id) { m_iId = id; }
    int GetWidth() const { return m_Rect.right - m_Rect.left; }
    int GetHeight() const { return m_Rect.bottom - m_Rect.top; }
    const RECT& GetRect() const { return m_Rect; }
    uint32_t GetStyle() const { return m_dwStyle; }
    const char* GetRelationName() const { return m_szRelation; }
    CBcbWin* Child() const { return static_cast<CBcbWin*>(m_pChild); }
    CBcbWin* Next() const { return static_cast<CBcbWin*>(m_pNext); }
    CBcbWin* Parent() const { return static_cast<CBcbWin*>(m_pParent); }
    bool IsCreating() const { return m_bCreating != 0; }

    // A ".Strings" list of the block: its items, the opening quote kept.
    static int ReadStringsParam(const char* name, const StrControl& block, StrControl& out);
    // A form-file literal: quoted parts and "#" codes, to Shift-JIS. Blanks
    // outside quotes are skipped; any other stray byte, a code above 65,535
    // or a surrogate fails. out holds at least strlen(literal) + 1 bytes.
    static int ConvDFMStrToSJIS(const char* literal, char* out, size_t size);

protected:
    // For ProcDraw: keeps the cause for the log and answers 0.
    int DrawFailed(const char* cause);
    static void LinkNext(CBcbWin* node, CBcbWin* next) { node->m_pNext = next; }
    static void LinkChild(CBcbWin* node, CBcbWin* child) { node->m_pChild = child; }

    RECT m_Rect {};
    int32_t m_iId = -1;
    uint32_t m_dwStyle = 0;
    int32_t m_bCreating = 0;
    CBcbWin* m_pRelation = nullptr;
    char m_szRelation[CBCWIN_NAME_SIZE] = {};

private:
    int HitSelf(POINT p, CBcbWin** out);
    void LogDrawFailure();

    const char* m_pszDrawFail = nullptr;
    bool m_bDrawFailLogged = false;
};

class CBcbForm : public CBcbWin {
public:
    int SetNotCommonByStrC(const StrControl& block) override;
    int ProcSetWindowPos() override { return 1; }
    int ProcDraw() override { return 1; }
    void GetMsg(CBcbWin* sender, int code) override;
    CBcbForm* AsForm() override { return this; }

    void SetMsgCB(BCBMSGPROC cb) { m_pfnMsg = cb; }
    void SetMouseRideCB(BCBMSGPROC cb) { m_pfnMouseRide = cb; }
    void SetEditEnterCB(BCBMSGPROC cb) { m_pfnEditEnter = cb; }
    void SetEditKillFocusCB(BCBMSGPROC cb) { m_pfnEditKillFocus = cb; }
    BCBMSGPROC GetMsgCB() const { return m_pfnMsg; }
    bool HasPosition() const { return m_bPosition != 0; }

private:
    int32_t m_bPosition = 0;
    BCBMSGPROC m_pfnMsg = nullptr;
    BCBMSGPROC m_pfnMouseRide = nullptr;
    BCBMSGPROC m_pfnEditEnter = nullptr;
    BCBMSGPROC m_pfnEditKillFocus = nullptr;
};

// "TForm".
class CBcbFormDraw : public CBcbForm {};

// The base of every control class.
class CBcbPanelBase : public CBcbWin {
public:
    int SetNotCommonByStrC(const StrControl& block) override;
    int ProcSetWindowPos() override { return 1; }
    // values gets one line per name of the null-ended table: the last word of
    // the block's last line that starts with that name, else empty.
    int ReadProperties(const StrControl& block, const char* const* names, StrControl& values, int* count);
    virtual int SetMemberDataByStrC(const StrControl&) { return 0; }
    virtual const char* GetGrName(int) { return nullptr; }
    // The font size changes; label and edit drawing follow it.
    virtual void SetFontSize(int size) { m_iFontSize = size; }
    int GetFontSize() const { return m_iFontSize; }

protected:
    int32_t m_iFontSize = 20;
};

// "TGameLabel": a named rectangle that draws nothing.
class CBcbGameLabel : public CBcbWin {
public:
    int ProcSetWindowPos() override { return 1; }
    int ProcDraw() override { return 1; }
};

// Enumeration callbacks: arg1 a zero-terminated text, arg2 a BCBWINLIST.
int EnumPrefixObjCB(CBcbWin* obj, void* text, void* list);
int EnumPrefixObjOnFormCB(CBcbWin* obj, void* text, void* list);
int LinkRelationCB(CBcbWin* obj, void* text, void* list);

// One UTF-16 code unit as Shift-JIS into out (3 bytes, zeroed first); 0 for a
// unit without a Shift-JIS form.
int W1CharToSz(uint16_t code, char* out);
// "s12" 12, "s15" 15, anything else 20.
int FontSizeByName(const char* text);
// A whole decimal integer, optionally negative, within lo..hi.
int BcbParseInt(const char* text, long lo, long hi, int* out);

// The cause of the last failure in reading a form file, for the loader's
// report; texts are literals.
void BcbSetLoadFail(const char* text);
const char* BcbTakeLoadFail();

// The picture controls' models; their drawing classes derive from them.

class CBcbGrPanel : public CBcbPanelBase {
public:
    int SetNotCommonByStrC(const StrControl& block) override;
    int SetMemberDataByStrC(const StrControl& values) override;
    const char* GetGrName(int) override { return m_szNameGr; }

protected:
    char m_szNameGr[CBCWIN_NAME_SIZE] = {};
};

constexpr int CURSOR_ARROW = 32512;
constexpr int CURSOR_SIZENWSE = 32642;
constexpr int CURSOR_HOURGLASS = 32514;

class CBcbGrDragPanel : public CBcbGrPanel {
public:
    int SetNotCommonByStrC(const StrControl& block) override;
    int SetMemberDataByStrC(const StrControl& values) override;
    void OnLButtonDown(const POINT* pt) override;
    // Moves the form, or the panel itself, so the grabbed point stays under pt.
    virtual int DragForm(const POINT* pt);
    virtual int Move(const POINT* pt);
    int GetMove(const POINT* pt, POINT* out);
    int GetCursorId() const { return m_iCursor; }

protected:
    int32_t m_iCursor = CURSOR_ARROW;
    int32_t m_iGrabX = 0;
    int32_t m_iGrabY = 0;
};

constexpr int GRANIM_FRAME_MAX = 100;
constexpr int BCB_LIST_ITEM_MAX = 256;

class CBcbGrAnim : public CBcbGrPanel {
public:
    int SetNotCommonByStrC(const StrControl& block) override;
    int SetMemberDataByStrC(const StrControl& values) override;
    int GetGrCount() const { return m_iGrCount; }
    const char* GetFrameName(int i) const { return m_szFrameName[i]; }
    const std::vector<int32_t>& GetIntervals() const { return m_vInterval; }
    const std::vector<int32_t>& GetFrameTimes() const { return m_vAnim; }

protected:
    int32_t m_iGrCount = 0;
    uint32_t m_dwStartTick = 0;
    char m_szFrameName[GRANIM_FRAME_MAX][CBCWIN_NAME_SIZE] = {};
    std::vector<int32_t> m_vInterval;
    std::vector<int32_t> m_vAnim;
};

class CBcbGrButton : public CBcbPanelBase {
public:
    // The index-th game parameter as an integer, or def; "a12" gives 0.
    int GetGameParam(int index, int def);
    const char* GetGameString(int index);
    int GetGameParamNum() const { return m_GameParam.GetStringNum(); }

protected:
    StrControl m_GameParam;
    char m_szNormalGr[CBCWIN_NAME_SIZE] = {};
    char m_szActiveGr[CBCWIN_NAME_SIZE] = {};
};

// "TGrButton" and "TGrSButton": group -1 a push button, 0 a toggle, above 0
// a radio button of that group.
class CBcbGrSButton : public CBcbGrButton {
public:
    void OnMouseRide(int x, int y) override;
    int SetNotCommonByStrC(const StrControl& block) override;
    void OnLButtonDown(const POINT* pt) override;
    void OnRButtonDown(const POINT* pt) override;
    int SetMemberDataByStrC(const StrControl& values) override;
    const char* GetGrName(int index) override;
    int ActsOncePerPress() const override { return 1; }
    int TakesRightButton() const override { return 1; }
    virtual void OnChangeCheck(bool) {}

    int SetCheck(bool checked);
    void SetGroupIx(int index);
    int GetGroupIx() const { return m_iGroupIx; }
    int IsChecked() const { return m_bChecked; }
    int IsKeepChecked() const { return m_bKeepChecked; }

protected:
    int32_t m_bChecked = 0;
    int32_t m_bKeepChecked = 0;
    int32_t m_iGroupIx = -1;
};

// arg1 points to a group index; appends the two-state buttons of that group.
int CollectGroupSButtonCB(CBcbWin* obj, void* groupIx, void* list);

constexpr int GRNUM_DIGIT_MAX = 5;

class CBcbGrNum : public CBcbPanelBase {
public:
    int SetNotCommonByStrC(const StrControl& block) override;
    int SetMemberDataByStrC(const StrControl& values) override;
    virtual int SetDspNum(int number);
    virtual int GetDspNum() { return m_iNum; }
    virtual int SetDigit(int count);
    int GetDigit() const { return m_iDigit; }
    const char* GetDigitName(int i) const { return m_szDigitName[i]; }

protected:
    char m_szDigitName[10][CBCWIN_NAME_SIZE] = {};
    int32_t m_iNum = 0;
    int32_t m_iDigit = 2;
};

class CBcbSimpleLabel : public CBcbPanelBase {
public:
    int SetNotCommonByStrC(const StrControl& block) override;
    int SetMemberDataByStrC(const StrControl& values) override;
    virtual int SetStr(const char*) { return 1; }
    virtual void SetColor(uint8_t, uint8_t, uint8_t) {}
    virtual void SetFontType(int) {}
    COLORREF GetColor() const { return COLORREF(m_CRed) | COLORREF(m_CGreen) << 8 | COLORREF(m_CBlue) << 16; }

protected:
    uint8_t m_CRed = 255;
    uint8_t m_CGreen = 255;
    uint8_t m_CBlue = 255;
};
