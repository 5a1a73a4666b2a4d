// The desktop: the root of the form tree, covering the client area, whose
// children are the loaded forms. It keeps the one modal form, the focus
// object, the mouse capture and the input method's composition, routes the
// frame's mouse and Enter input to the object under the pointer, and lights
// the plain buttons under the pointer before the tree is drawn.
// Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "BcbDfm.h"

class CBcbGrEdit;

class CBcbDesktop : public CBcbWin {
public:
    ~CBcbDesktop() override;
    int ProcSetWindowPos() override { return 1; }
    int ProcDraw() override { return 1; }
    int Draw() override;
    void OnEnter() override;
    CBcbDesktop* AsDesktop() override { return this; }

    CBcbForm* GetModalForm() const { return m_pFormModal; }
    // Also brings the form to the top and shows it.
    int SetModalForm(CBcbForm* form);
    // The form becomes the last child, drawn on top and hit first.
    int SetTopForm(CBcbForm* form);
    int ClearModalForm(CBcbForm* form);
    // Answers the previous focus object.
    CBcbWin* SetFocusObj(CBcbWin* obj);
    CBcbWin* GetFocusObj() const { return m_pFocus; }
    // Forgets the focus object without its callbacks, for one being deleted.
    void ForgetFocus()
    {
        m_pFocus = nullptr;
        m_pFocusEdit = nullptr;
    }
    // -1 releases the capture; another id must name an object of the tree.
    int MouseCapture(int id);
    int GetCaptureID() const { return m_iCaptureID; }
    const std::string& GetCompositionText() const { return m_Composition; }

    // Keys, characters and the input method's messages, from the window
    // procedure, for the focused text edit.
    virtual void OnChar(int code);
    virtual void OnKeyDown(int key);
    virtual int OnIME_COMPOSITION(uintptr_t wParam, intptr_t lParam);
    virtual void OnIME_NOTIFY(uintptr_t wParam, intptr_t lParam);
    virtual void OnIME_ENDCOMPOSITION(uintptr_t wParam, intptr_t lParam);
    // The target clause of the composition in bytes; -1 and 0 when none.
    int GetTargetClauseStart() const;
    int GetTargetClauseLength() const;
    // The frame's dispatch: a focused edit that can no longer be reached
    // gives the focus up, and the Enter a conversion's confirmation may
    // still bring is skipped only until the dispatch after the result.
    void CheckFocusEdit();
    void EndSkipEnter();

    // Removes a form of the desktop with everything under it, first ending
    // the modal state, the capture and the focus that lie in it. Asked while
    // the desktop dispatches, draws or checks a button, the form is hidden at
    // once and taken off when the outermost of these returns. A form whose
    // records the draw list may still hold is deleted only once that frame
    // was drawn: at the next dispatch, lighting or drawing of the desktop.
    int RemoveForm(CBcbForm* form);

    // The dispatch, drawing and check calls that may run callbacks hold the
    // desktop busy; removals wait for the last of them.
    void EnterBusy() { ++m_iBusy; }
    void LeaveBusy();
    // EnterBusy for the calls of a frame: the first of them in a frame knows
    // that the last frame's records were drawn.
    void EnterFrameCall();

    // The hit test's match list, kept between frames so lighting allocates nothing.
    BCBWINLIST m_vScratch;

private:
    void TakeOff(CBcbForm* form);
    void ClearComposition();
    CBcbGrEdit* FocusEdit() const { return m_pFocusEdit; }
    bool Unlink(CBcbWin* form);

    CBcbForm* m_pFormModal = nullptr;
    CBcbWin* m_pFocus = nullptr;
    // The focus object when it is a text edit, known while it was alive.
    CBcbGrEdit* m_pFocusEdit = nullptr;
    std::string m_Composition;
    std::vector<uint8_t> m_CompositionAttr;
    int32_t m_iCaptureID = -1;
    int m_iBusy = 0;
    std::vector<CBcbForm*> m_vPendingRemoval;
    // Forms taken off whose records may still be queued.
    std::vector<CBcbForm*> m_vTakenOff;
    bool m_bDrawQueued = false;
};

class CBcbDesktopDraw : public CBcbDesktop {};

constexpr int GREDIT_LINE_NUM_MAX = 5;
constexpr int GREDIT_LINE_LENGTH_MAX = 256;

// "TGrEdit": a short multi-line text broken into lines of at most a line
// length of bytes, at most LineNum lines, and a caret at (byte column, line)
// that never stands inside a double-byte character. Typed characters and the
// input method's results go in at the caret; nothing typed pushes text out.
// Its drawing class supplies InvalidateDraw.
class CBcbGrEdit : public CBcbPanelBase {
public:
    ~CBcbGrEdit() override;
    int SetNotCommonByStrC(const StrControl& block) override;
    void OnLButtonDown(const POINT* pt) override;
    void OnKillFocus() override;
    void OnSetFocus() override;
    void OnEnter() override;
    int SetMemberDataByStrC(const StrControl& values) override;
    virtual int InvalidateDraw() { return 0; }
    virtual void ClampLineLength(int&) {}
    virtual int GetLineNum() const { return m_iLineNum; }
    virtual int SetLineNum(int count);
    virtual void SetFontType(int) {}

    int GetTogetherAllStr(std::string& out) const;
    // The paragraph that begins at start: the lines up to the first one that
    // ends in a line feed, or up to the last; end is that line.
    int GetTogetherForEndlStr(int start, int* end, std::string& out) const;
    int AdjustOrder();
    // Appends the chunks of text: whole characters, the first chunk at most
    // the line length less reduction bytes long, the others the line length.
    // A first chunk too short for its first character is empty; a later one
    // takes that character whole.
    int SplitStrByLineLength(const char* text, StrControl& out, int reduction) const;
    int GetLineLength() const { return m_iLineLength; }
    int SetLineLength(int length);
    int SetString(const char* text);
    // Valid until the next call.
    const char* GetString();
    // One empty line remains, the caret at its start.
    int ClearString();
    int MoveCursor(int dx, int dy);
    POINT GetCursor() const { return {m_iCursorX, m_iCursorY}; }
    // The bytes of single-byte text the edit still takes at the caret.
    int GetRestLength() const;
    // The longest whole-character prefix of text, in bytes, that goes in at
    // the caret with no text pushed beyond the last line.
    int GetFitLength(const char* text) const;
    // Inserts GetFitLength's prefix of text at the caret, the caret behind it.
    int AddString(const char* text);
    // Deletes the character at the caret (Delete).
    int Del1Letter();
    // Deletes the character before the caret, the caret taking its place (Backspace).
    int DelPrevLetter();
    const StrControl& GetLines() const { return m_strCOrder; }
    void SetSkipEnter(bool on) { m_bSkipEnter = on; }
    // The desktop lets go of its focus without the callbacks.
    void FocusDropped() { m_bFocused = false; }

protected:
    StrControl m_strCOrder;
    int32_t m_iCursorX = 0;
    int32_t m_iCursorY = 0;
    int32_t m_iLineLength = 20;
    int32_t m_iLineNum = 1;
    int32_t m_bSkipEnter = 0;
    std::string m_GetBuf;

private:
    // The lines wrapped anew, all of them, without the LineNum limit.
    int Wrap(const StrControl& lines, StrControl& out) const;
    // The joined text's byte offset of the caret, and back.
    int CaretOffset() const;
    void OffsetToCaret(int offset);
    void ClampCaret();
    bool m_bFocused = false;
};

// The main window's input method: open while a text edit has the focus.
int IME_IsOpen();
// Sets the open status when it differs; answers 1.
int IME_OpenClose(bool open);
// Removes the last single- or double-byte character of the text.
void CutLastChar(char* text);

// Holds a desktop busy for a scope; a null desktop does nothing.
class CBcbDesktopBusy {
public:
    explicit CBcbDesktopBusy(CBcbDesktop* desktop, bool frameCall = false) : m_pDesktop(desktop)
    {
        if (m_pDesktop && frameCall) m_pDesktop->EnterFrameCall();
        else if (m_pDesktop) m_pDesktop->EnterBusy();
    }
    ~CBcbDesktopBusy()
    {
        if (m_pDesktop) m_pDesktop->LeaveBusy();
    }
    CBcbDesktopBusy(const CBcbDesktopBusy&) = delete;
    CBcbDesktopBusy& operator=(const CBcbDesktopBusy&) = delete;

private:
    CBcbDesktop* m_pDesktop;
};

extern CBcbDesktop* g_pDesktop;

// The frame's mouse and Enter dispatch; answers the id under the pointer or
// the capture id. With dispatch 0 it only asks for the id.
int ProcDesktopInput(CBcbDesktop* desktop, int log, int dispatch);
// Before the desktop is drawn: the pointer picture and the lit buttons.
int PreDrawDesktop(CBcbDesktop* desktop);
int PreDrawDesktopForm(CBcbDesktop* desktop, const char* formName);
