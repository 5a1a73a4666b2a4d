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
    // -1 releases the capture; another id must name an object of the tree.
    int MouseCapture(int id);
    int GetCaptureID() const { return m_iCaptureID; }
    const std::string& GetCompositionText() const { return m_Composition; }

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
    bool Unlink(CBcbWin* form);

    CBcbForm* m_pFormModal = nullptr;
    CBcbWin* m_pFocus = nullptr;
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
