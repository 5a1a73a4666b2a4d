/*
 * Runs a desktop of forms and the text edit used on them. Per pass, mouse and key state is turned
 * into a hit object or capture holder and handed to it, while typed or composed text goes to the
 * focused edit. Forms are not deleted in the middle of such work: removal requests wait in a queue
 * until the busy counter falls to zero, and forms removed after a draw are parked until a later
 * outermost frame call. The edit stores its text as wrapped lines, so a change to the text is
 * followed by rewrapping, a caret correction and a redraw request.
 */
#include "BcbDfmDesktop.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "bcbDrawObj.h"
#include "input.h"
#include "log.h"
#include "plat_ime.h"
#include "plat_keys.h"

CBcbDesktop* g_pDesktop = nullptr;

CBcbDesktop::~CBcbDesktop()
{
    // The forms still attached go with the desktop; nothing may point at them.
    if (CBcbGrEdit* edit = FocusEdit()) {
        // The input method is closed directly because SetFocusObj is not used here: its kill-focus
        // callback would send a message to a form while the desktop is being destroyed.
        IME_OpenClose(false);
        edit->FocusDropped();
    }
    m_pFormModal = nullptr;
    ForgetFocus();
    // These forms were unlinked and lost their parent in TakeOff, so this list is the last thing
    // that owns them.
    for (CBcbForm* form : m_vTakenOff) delete form;
}

int CBcbDesktop::Draw()
{
    CBcbDesktopBusy busy(this, true);
    const int ok = CBcbWin::Draw();
    // From here on TakeOff parks removed forms in m_vTakenOff instead of deleting them, until
    // EnterFrameCall resets the flag.
    m_bDrawQueued = true;
    return ok;
}

void CBcbDesktop::EnterFrameCall()
{
    // A nested call must not free the parked forms, since an outer call on the stack may still be
    // using them.
    if (m_iBusy == 0) {
        m_bDrawQueued = false;
        std::vector<CBcbForm*> gone;
        // The list is emptied before the deletes, so a form destructor that changes m_vTakenOff
        // cannot disturb the loop.
        gone.swap(m_vTakenOff);
        for (CBcbForm* form : gone) delete form;
    }
    EnterBusy();
}

// Takes a form out of the singly linked child list without deleting it or changing its parent. A
// form that is not in the list gives false and nothing changes.
bool CBcbDesktop::Unlink(CBcbWin* form)
{
    CBcbWin* prev = nullptr;
    for (CBcbWin* n = Child(); n; prev = n, n = n->Next()) {
        if (n != form) continue;
        if (prev)
            LinkNext(prev, form->Next());
        else
            LinkChild(this, form->Next());
        // The old sibling link is cut so that the form does not drag the rest of this list along
        // when it is linked in again.
        LinkNext(form, nullptr);
        return true;
    }
    return false;
}

void CBcbDesktop::OnEnter()
{
    if (m_pFocus) m_pFocus->OnEnter();
}

int CBcbDesktop::SetModalForm(CBcbForm* form)
{
    try {
        if (!form || !form->IsCreated()) ORV_THROW("not created");
        // A second modal form is refused even if it is the same one; ClearModalForm has to come
        // first.
        if (m_pFormModal) {
            DebugPrintf("pForm:%s\n", form->GetFullName());
            DebugPrintf("m_pFormModal:%s\n", m_pFormModal->GetFullName());
            ORV_THROW("modal form is only 1");
        }
        // The id -1 means "no object" for the capture and the hover test, so a modal form needs a
        // real one.
        if (form->GetId() == -1) ORV_THROW("id is disable");
        if (!SetTopForm(form)) ORV_THROW("!SetTopForm");
        // Set last, so a form that could not be brought to the top does not block the desktop as
        // modal.
        m_pFormModal = form;
        return 1;
    } catch (const char* e) {
        DebugPrintf("%s:%s\n", "CBcbDesktop::SetModalForm", e);
        return 0;
    }
}

int CBcbDesktop::SetTopForm(CBcbForm* form)
{
    try {
        if (!form) ORV_THROW("!pForm");
        if (form->Parent() && form->Parent() != this) ORV_THROW("form of another parent");
        // The result is ignored because a form that is not attached yet is fine here. One that is
        // attached must leave its old place first, or it would be linked twice.
        Unlink(form);
        if (!AddChild(form, nullptr, nullptr, 1)) ORV_THROW("!AddChild");
        form->Show(true);
        return 1;
    } catch (const char* e) {
        DebugPrintf("%s:%s\n", "CBcbDesktop::SetTopForm", e);
        return 0;
    }
}

// Ends the modal state but neither hides nor removes the form. With no modal form set, passing
// null counts as success, because the two pointers are equal.
int CBcbDesktop::ClearModalForm(CBcbForm* form)
{
    if (form == m_pFormModal) {
        m_pFormModal = nullptr;
        return 1;
    }
    DebugPrintf("%s\n", form && form->GetFullName() ? form->GetFullName() : "");
    DebugPrintf("%s\n", m_pFormModal && m_pFormModal->GetFullName() ? m_pFormModal->GetFullName() : "");
    DebugPrintf("%s:%s\n", "CBcbDesktop::ClearModalForm", "m_pFormModal != pForm");
    return 0;
}

CBcbWin* CBcbDesktop::SetFocusObj(CBcbWin* obj)
{
    CBcbWin* old = m_pFocus;
    if (obj == old) return old;
    // The new focus is stored before the callbacks run, so a callback that asks for the focus
    // already sees the new object.
    m_pFocus = obj;
    m_pFocusEdit = dynamic_cast<CBcbGrEdit*>(obj);
    // The old object must be told first. When focus goes from one edit to another, OnKillFocus
    // closes the input method and OnSetFocus opens it; the reverse order would leave it closed.
    if (old) old->OnKillFocus();
    if (obj) obj->OnSetFocus();
    return old;
}

// Capture is kept as an id and not as a pointer, so ProcDesktopInput looks the holder up again on
// use and copes with one that no longer exists. Passing -1 releases it.
int CBcbDesktop::MouseCapture(int id)
{
    if (id == -1) {
        m_iCaptureID = -1;
        return 1;
    }
    if (!GetObjByID(id)) {
        DebugPrintf("id: %d\n", id);
        DebugPrintf("%s:%s\n", "CBcbDesktop::MouseCapture", "!GetObjByID");
        return 0;
    }
    m_iCaptureID = id;
    return 1;
}

int CBcbDesktop::RemoveForm(CBcbForm* form)
{
    bool mine = false;
    // The pointer is only compared until it is found among the children, so an unknown form is
    // refused without being touched.
    for (CBcbWin* n = Child(); n && !mine; n = n->Next()) mine = n == form;
    if (!mine) {
        DebugPrintf("%s:%s\n", "CBcbDesktop::RemoveForm", "not a form of the desktop");
        return 0;
    }
    form->Show(false);
    // A form is queued once, however often its removal is requested.
    if (std::find(m_vPendingRemoval.begin(), m_vPendingRemoval.end(), form) == m_vPendingRemoval.end())
        m_vPendingRemoval.push_back(form);
    // This pair drains the queue at once when nothing is running: the counter goes 0, 1, 0. Inside
    // a running call it goes 1, 2, 1, LeaveBusy returns early, and the form stays alive until the
    // outermost call leaves.
    EnterBusy();
    LeaveBusy();
    return 1;
}

void CBcbDesktop::LeaveBusy()
{
    if (--m_iBusy > 0) return;
    while (!m_vPendingRemoval.empty()) {
        CBcbForm* form = m_vPendingRemoval.front();
        // The entry is dropped before TakeOff runs, because TakeOff edits the same queue.
        m_vPendingRemoval.erase(m_vPendingRemoval.begin());
        // The counter is held up during TakeOff, so a RemoveForm made from one of its callbacks
        // just adds to the queue. This loop then picks it up instead of a nested one.
        ++m_iBusy;
        TakeOff(form);
        --m_iBusy;
    }
}

void CBcbDesktop::TakeOff(CBcbForm* form)
{
    // The form may have left the desktop since it was queued, so membership is checked again
    // before it is dereferenced.
    bool mine = false;
    for (CBcbWin* n = Child(); n && !mine; n = n->Next()) mine = n == form;
    if (!mine) return;
    if (m_pFormModal == form) m_pFormModal = nullptr;
    if (m_iCaptureID != -1) {
        CBcbWin* holder = GetObjByID(m_iCaptureID);
        // The capture holder is usually a control on the form, so its form is compared and not the
        // holder itself.
        if (holder && holder->GetForm() == form) m_iCaptureID = -1;
    }
    // Focus is dropped while the form is still linked, so the kill-focus message can reach it in
    // its normal state.
    if (m_pFocus && m_pFocus->GetForm() == form) SetFocusObj(nullptr);
    // The kill-focus callback may have asked for this removal again.
    m_vPendingRemoval.erase(std::remove(m_vPendingRemoval.begin(), m_vPendingRemoval.end(), form),
                            m_vPendingRemoval.end());
    if (!Unlink(form)) return;
    form->SetParent(nullptr);
    // After a draw the form is kept until the next outermost EnterFrameCall; otherwise it can be
    // deleted right away.
    if (m_bDrawQueued)
        m_vTakenOff.push_back(form);
    else
        delete form;
}

// Returns the id under the pointer, the id of the capture holder, or -1. Without a capture, a
// dispatch of 0 stops after the hit test, which is how PreDrawDesktopForm learns what is hovered.
int ProcDesktopInput(CBcbDesktop* desktop, int log, int dispatch)
{
    if (!desktop) return -1;
    CBcbDesktopBusy busy(desktop, true);
    // Runs before the events, so that Enter does not go to an edit that has been hidden or
    // disabled since the last pass.
    if (dispatch) desktop->CheckFocusEdit();
    const INPUTSTATE* in = InputDevGetState();
    POINT pt {in->nX, in->nY};
    const int capture = desktop->GetCaptureID();
    // A capture bypasses the hit test: the holder keeps getting OnLButtonDown while the left
    // button is held, even when the pointer has left it, as in a drag. Once the button is up, the
    // capture ends and this pass reports -1.
    if (capture != -1) {
        if (dispatch) desktop->EndSkipEnter();
        if (!(in->wHold & INPUT_LCLICK)) {
            desktop->MouseCapture(-1);
            return -1;
        }
        if (CBcbWin* holder = desktop->GetObjByID(capture)) holder->OnLButtonDown(&pt);
        return capture;
    }
    CBcbWin* hit = nullptr;
    const int id = desktop->GetIDbyPos(pt, &hit);
    if (!dispatch) return id;
    if (in->bEnterPush) {
        DebugPrintf("enter\n");
        desktop->OnEnter();
    }
    // Must follow the Enter handling. The skip flag set by an input-method result covers the Enter
    // of this pass and has to be gone before the next, or a later real Enter would be swallowed.
    desktop->EndSkipEnter();
    if (!hit) return id;
    if (in->wHold & INPUT_LCLICK) {
        // Objects that act once per press react on the pass in which the button goes down; others
        // get the call again on later passes while it is held.
        if (!hit->ActsOncePerPress() || (in->wPush & INPUT_LCLICK)) {
            if (log && hit->ActsOncePerPress()) DebugPrintf("all button log:left:%s\n", hit->GetFullName());
            hit->OnLButtonDown(&pt);
        }
    } else {
        desktop->BroadcastButtonRelease();
    }
    if ((in->wHold & INPUT_RCLICK) && (in->wPush & INPUT_RCLICK) && hit->TakesRightButton()) {
        if (log) DebugPrintf("all button log:right:%s\n", hit->GetFullName());
        hit->OnRButtonDown(&pt);
    }
    if (in->wPush & INPUT_WHEELUP) hit->OnMouseWheel(0, -1, pt.x, pt.y);
    if (in->wPush & INPUT_WHEELDOWN) hit->OnMouseWheel(0, 1, pt.x, pt.y);
    return id;
}

int PreDrawDesktopForm(CBcbDesktop* desktop, const char* formName)
{
    try {
        if (!desktop || !formName) ORV_THROW("!pDesktop");
        const int hover = ProcDesktopInput(desktop, 0, 0);
        char prefix[300];
        // A form name of "Menu" gives the prefix "Menu_BTN_", so buttons are found by their naming
        // scheme. A longer result is cut at 299 characters.
        snprintf(prefix, sizeof prefix, "%s_BTN_", formName);
        // The list belongs to the desktop and is reused between calls, so its contents are valid
        // just until the next enumeration into it.
        BCBWINLIST& list = desktop->m_vScratch;
        list.clear();
        if (!desktop->EnumObjByCB(EnumPrefixObjCB, prefix, &list)) ORV_THROW("enum fail");
        CBcbForm* modal = desktop->GetModalForm();
        for (CBcbWin* w : list) {
            auto* btn = dynamic_cast<CBcbGrSButtonDraw*>(w);
            if (!btn) {
                DebugPrintf("%s:%s\n", w->GetFullName(), "not button?");
                continue;
            }
            if (btn->IsDisabled()) continue;
            // Behind a modal form nothing lights up or looks clickable.
            const bool lit = btn->GetId() != -1 && btn->GetId() == hover && (!modal || btn->GetForm() == modal);
            if (lit) InputDevSetCursor(1);
            // Buttons outside a group show image 1 while hovered and 0 otherwise. A button in a
            // group keeps its image, though hovering it still changes the cursor.
            if (btn->GetGroupIx() == -1 && !btn->SetGrIx(lit ? 1 : 0)) ORV_THROW("SetGr fail");
        }
        return 1;
    } catch (const char* e) {
        DebugPrintf("%s:%s\n", "PreDrawDesktopForm", e);
        return 0;
    }
}

int PreDrawDesktop(CBcbDesktop* desktop)
{
    try {
        if (!desktop) ORV_THROW("!pDesktop");
        CBcbDesktopBusy busy(desktop, true);
        // Reset once before the loop and not per form, since a lit button on one form must not
        // lose its cursor to the next form.
        InputDevSetCursor(0);
        for (CBcbWin* child = desktop->Child(); child; child = child->Next()) {
            CBcbForm* form = child->AsForm();
            if (!form) ORV_THROW("!pForm");
            if (!form->IsVisible()) continue;
            char name[300];
            if (!form->GetNameRemoveFormName(name, sizeof name)) ORV_THROW("!GetNameRemoveFormName");
            if (!PreDrawDesktopForm(desktop, name)) ORV_THROW("PreDrawDesktopForm");
        }
        return 1;
    } catch (const char* e) {
        DebugPrintf("%s:%s\n", "PreDrawDesktop", e);
        return 0;
    }
}

// ---------------------------------------------------------------- input method

int IME_IsOpen() { return PlatImeIsOpen() ? 1 : 0; }

int IME_OpenClose(bool open)
{
    if (PlatImeIsOpen() != open) PlatImeSetOpen(open);
    return 1;
}

// Walks from the front because the second byte of a double-byte character cannot be recognised
// reliably from behind. With a one-byte letter followed by a double-byte one, last ends at index 1
// and the first letter remains.
void CutLastChar(char* text)
{
    if (!text || !*text) return;
    char* last = text;
    for (char* p = text; *p; p += StrControl::CharLen(p)) last = p;
    *last = '\0';
}

// Both go together, as the attributes are indexed by the bytes of the composition text.
void CBcbDesktop::ClearComposition()
{
    m_Composition.clear();
    m_CompositionAttr.clear();
}

void CBcbDesktop::OnChar(int code)
{
    // While the input method is open, text arrives through OnIME_COMPOSITION; taking it here too
    // would enter it twice.
    if (IME_IsOpen()) return;
    CBcbGrEdit* edit = FocusEdit();
    // Just printable ASCII is taken. Control codes such as backspace are handled by OnKeyDown.
    if (!edit || code < 32 || code > 126 || !edit->CheckEnableMsgProc()) return;
    const char text[2] = {char(code), '\0'};
    edit->AddString(text);
}

void CBcbDesktop::OnKeyDown(int key)
{
    CBcbGrEdit* edit = FocusEdit();
    if (!edit || !edit->CheckEnableMsgProc()) return;
    switch (key) {
    case VK_BACK: edit->DelPrevLetter(); break;
    case VK_LEFT: edit->MoveCursor(-1, 0); break;
    case VK_UP: edit->MoveCursor(0, -1); break;
    case VK_RIGHT: edit->MoveCursor(1, 0); break;
    case VK_DOWN: edit->MoveCursor(0, 1); break;
    case VK_DELETE: edit->Del1Letter(); break;
    default: break;
    }
}

int CBcbDesktop::OnIME_COMPOSITION(uintptr_t, intptr_t lParam)
{
    try {
        DebugPrintf("CBcbDesktop::OnIME_COMPOSITION\n");
        if (!IME_IsOpen()) {
            ClearComposition();
            return 1;
        }
        CBcbGrEdit* edit = FocusEdit();
        if (!edit) return 1;
        // A finished result is handled before a composition string and returns, so a message that
        // carries both leaves no composition on display.
        if (lParam & GCS_RESULTSTR) {
            const std::string& result = PlatImeGetResultString();
            if (!result.empty()) {
                // The edit takes what fits, as it does with typed text.
                if (!edit->AddString(result.c_str())) ORV_THROW("AddString");
                // The Enter that confirmed the text can show up in the same input pass; the flag
                // keeps it from also being sent to the form as a real Enter.
                edit->SetSkipEnter(true);
            }
            ClearComposition();
            return 1;
        }
        if (lParam & GCS_COMPSTR) {
            const std::string& comp = PlatImeGetCompositionString();
            DebugPrintf("GCS_COMPSTR:%s\n", comp.c_str());
            // Only the part the edit could still take is shown, so what the
            // player sees is what the result will give.
            const size_t fit = size_t(edit->GetFitLength(comp.c_str()));
            m_Composition.assign(comp, 0, fit);
            if (lParam & GCS_COMPATTR) {
                const std::vector<uint8_t>& attr = PlatImeGetCompositionAttr();
                // The attributes are cut to the same byte count as the text, or to fewer if fewer
                // were supplied.
                m_CompositionAttr.assign(attr.begin(), attr.begin() + std::min(fit, attr.size()));
                std::string letters;
                for (uint8_t a : m_CompositionAttr) letters += a < 5 ? "IStTE"[a] : '?';
                DebugPrintf("%s", letters.c_str());
            }
            DebugPrintf("\n");
        }
        return 1;
    } catch (const char* e) {
        DebugPrintf("%s:%s\n", "CBcbDesktop::OnIME_COMPOSITION", e);
        return 0;
    }
}

void CBcbDesktop::OnIME_NOTIFY(uintptr_t wParam, intptr_t)
{
    // The index is the notification code itself, so the order is fixed. Codes start at 1, which is
    // why entry 0 is empty.
    static const char* const kNames[] = {"",
                                         "IMN_CLOSESTATUSWINDOW",
                                         "IMN_OPENSTATUSWINDOW",
                                         "IMN_CHANGECANDIDATE",
                                         "IMN_CLOSECANDIDATE",
                                         "IMN_OPENCANDIDATE",
                                         "IMN_SETCONVERSIONMODE",
                                         "IMN_SETSENTENCEMODE",
                                         "IMN_SETOPENSTATUS",
                                         "IMN_SETCANDIDATEPOS",
                                         "IMN_SETCOMPOSITIONFONT",
                                         "IMN_SETCOMPOSITIONWINDOW",
                                         "IMN_SETSTATUSWINDOWPOS",
                                         "IMN_GUIDELINE"};
    DebugPrintf("CBcbDesktop::OnIME_NOTIFY %s\n", wParam < std::size(kNames) ? kNames[wParam] : "");
    // Text still being composed is dropped when the input method is switched on or off.
    if (wParam == uintptr_t(IMN_SETOPENSTATUS)) ClearComposition();
}

void CBcbDesktop::OnIME_ENDCOMPOSITION(uintptr_t, intptr_t) { ClearComposition(); }

int CBcbDesktop::GetTargetClauseStart() const
{
    // The two lengths can differ, for instance when a composition arrived without attributes, so
    // the scan stays within the shorter one.
    const size_t n = std::min(m_CompositionAttr.size(), m_Composition.size());
    for (size_t i = 0; i < n; ++i)
        if (m_CompositionAttr[i] == ATTR_TARGET_CONVERTED || m_CompositionAttr[i] == ATTR_TARGET_NOTCONVERTED)
            return int(i);
    return -1;
}

// Counts the bytes of the unbroken run that begins at GetTargetClauseStart. If bytes 1 and 2 of
// four are target bytes, the start is 1 and the length 2; with no target the length is 0.
int CBcbDesktop::GetTargetClauseLength() const
{
    const int start = GetTargetClauseStart();
    if (start < 0) return 0;
    const size_t n = std::min(m_CompositionAttr.size(), m_Composition.size());
    size_t i = size_t(start);
    while (i < n && (m_CompositionAttr[i] == ATTR_TARGET_CONVERTED || m_CompositionAttr[i] == ATTR_TARGET_NOTCONVERTED))
        ++i;
    return int(i) - start;
}

void CBcbDesktop::CheckFocusEdit()
{
    CBcbGrEdit* edit = FocusEdit();
    if (!edit) return;
    // The whole parent chain counts, because an edit inside a hidden or disabled form may still be
    // visible and enabled itself.
    for (CBcbWin* n = edit; n && n != this; n = n->Parent())
        if (!n->IsVisible() || n->IsDisabled()) {
            SetFocusObj(nullptr);
            return;
        }
}

void CBcbDesktop::EndSkipEnter()
{
    if (CBcbGrEdit* edit = FocusEdit()) edit->SetSkipEnter(false);
}

// ---------------------------------------------------------------- text edit

CBcbGrEdit::~CBcbGrEdit()
{
    if (!m_bFocused) return;
    IME_OpenClose(false);
    // ForgetFocus is used and not SetFocusObj, which would call OnKillFocus on an object already
    // being destroyed.
    if (g_pDesktop && g_pDesktop->GetFocusObj() == this) g_pDesktop->ForgetFocus();
}

int CBcbGrEdit::SetNotCommonByStrC(const StrControl& block)
{
    // The order is a contract with SetMemberDataByStrC, which reads the values by index 0, 1 and
    // 2.
    static const char* const kNames[] = {"FontSize", "FontType", "LineNum", nullptr};
    try {
        StrControl values;
        // One empty line per name is prepared; an empty value is treated as "not given" and leaves
        // that setting alone.
        for (int j = 0; kNames[j]; ++j) values.Add("");
        if (!ReadProperties(block, kNames, values, nullptr)) ORV_THROW("!ReadProperties");
        if (!SetMemberDataByStrC(values)) ORV_THROW("!SetMemberDataByStrC");
        return 1;
    } catch (const char* e) {
        DebugPrintf("%s:%s\n", "CBcbGrEdit::SetNotCommonByStrC", e);
        BcbSetLoadFail(e);
        return 0;
    }
}

int CBcbGrEdit::SetMemberDataByStrC(const StrControl& values)
{
    if (*values.GetLine(0)) SetFontSize(FontSizeByName(values.GetLine(0)));
    const char* type = values.GetLine(1);
    if (strcmp(type, "FNormal") == 0) SetFontType(0);
    if (strcmp(type, "FChrMsg") == 0) SetFontType(1);
    int count = 0;
    // The parser accepts the full int range; the real limits are checked by SetLineNum, which
    // keeps the old count if the value does not fit.
    if (*values.GetLine(2) && BcbParseInt(values.GetLine(2), INT32_MIN, INT32_MAX, &count)) SetLineNum(count);
    return 1;
}

void CBcbGrEdit::OnLButtonDown(const POINT*)
{
    if (CheckEnableMsgProc()) SetFocus();
}

void CBcbGrEdit::OnKillFocus()
{
    m_bFocused = false;
    IME_OpenClose(false);
    // The form is told last, when the edit is already unfocused and the input method closed.
    NotifyForm(BCBMSG_EDIT_KILLFOCUS);
}

void CBcbGrEdit::OnSetFocus()
{
    m_bFocused = true;
    IME_OpenClose(true);
}

void CBcbGrEdit::OnEnter()
{
    if (!CheckEnableMsgProc()) return;
    // Swallows a single Enter, the one that confirmed an input-method result, and then re-arms the
    // key.
    if (m_bSkipEnter) {
        m_bSkipEnter = 0;
        return;
    }
    CBcbDesktop* desktop = GetDesktop();
    // While a composition is showing, Enter belongs to the input method and not to the form.
    if (desktop && !desktop->GetCompositionText().empty()) return;
    NotifyForm(BCBMSG_EDIT_ENTER);
}

// Stored lines keep their own line feed and wrapped lines have none, so joining them without a
// separator gives back the plain text.
int CBcbGrEdit::GetTogetherAllStr(std::string& out) const
{
    out.clear();
    for (int i = 0; i < m_strCOrder.GetStringNum(); ++i) out += m_strCOrder.GetLine(i);
    return 1;
}

namespace {

bool EndsWithLineFeed(const char* line) { return line && *line && *StrControl::GetLastChar(line) == '\n'; }

// The paragraph of lines that begins at start.
int Paragraph(const StrControl& lines, int start, int* end, std::string& out)
{
    const int count = lines.GetStringNum();
    if (start < 0 || start >= count) {
        DebugPrintf("%s:%s\n", "CBcbGrEdit::GetTogetherForEndlStr", "startLine is out of range");
        return 0;
    }
    int e = start;
    while (e < count && !EndsWithLineFeed(lines.GetLine(e))) ++e;
    out.clear();
    for (int i = start; i <= std::min(e, count - 1); ++i) out += lines.GetLine(i);
    // This is the index of the line with the line feed, or the line count if the text ends without
    // one. Wrap continues at end + 1, which ends its loop in the second case.
    if (end) *end = e;
    return 1;
}

}  // namespace

int CBcbGrEdit::GetTogetherForEndlStr(int start, int* end, std::string& out) const
{
    return Paragraph(m_strCOrder, start, end, out);
}

// Appends to out without clearing it, which lets Wrap collect several paragraphs. With a line
// length of 10 and a reduction of 4, the first piece takes up to 6 bytes and later ones up to 10.
int CBcbGrEdit::SplitStrByLineLength(const char* text, StrControl& out, int reduction) const
{
    if (!text) return 0;
    const int len = int(strlen(text));
    // Even with a line length of 1 there is room for a whole double-byte character and the
    // terminator.
    std::vector<char> chunk(size_t(m_iLineLength) + 3);
    int pos = 0;
    bool first = true;
    while (pos < len) {
        const int allowance = first ? std::max(0, m_iLineLength - reduction) : m_iLineLength;
        if (!StrControl::Mid(text, chunk.data(), pos, allowance, true)) {
            DebugPrintf("%s:%s\n", "CBcbGrEdit::SplitStrByLineLength", "!StrControl::Mid");
            return 0;
        }
        int taken = int(strlen(chunk.data()));
        // Only a first chunk shortened for the caret may stay empty; any
        // other takes its first character whole, so the text always moves on.
        if (taken == 0 && !(first && reduction > 0)) {
            taken = StrControl::CharLen(text + pos);
            memcpy(chunk.data(), text + pos, size_t(taken));
            chunk[size_t(taken)] = '\0';
        }
        if (!out.Add(chunk.data())) return 0;
        // Advances by the bytes really copied, since a piece can be shorter than its allowance
        // when a double-byte character would be split.
        pos += taken;
        first = false;
    }
    return 1;
}

// Joins the lines of a paragraph before cutting them again, so text flows back up after a
// deletion. With a line length of 5, "abc" and "def\n" become "abcde" and "f\n".
int CBcbGrEdit::Wrap(const StrControl& lines, StrControl& out) const
{
    out.Clear();
    std::string paragraph;
    for (int i = 0; i < lines.GetStringNum();) {
        int end = 0;
        if (!Paragraph(lines, i, &end, paragraph)) return 0;
        if (!SplitStrByLineLength(paragraph.c_str(), out, 0)) return 0;
        i = end + 1;
    }
    // At least one line is kept, so the caret has a line to stand on.
    if (out.GetStringNum() == 0) out.Add("");
    return 1;
}

int CBcbGrEdit::AdjustOrder()
{
    StrControl wrapped;
    if (!Wrap(m_strCOrder, wrapped)) {
        DebugPrintf("%s:%s\n", "CBcbGrEdit::AdjustOrder", "!SplitStrByLineLength");
        return 0;
    }
    m_strCOrder.Clear();
    // Lines beyond m_iLineNum are dropped. Wrapping into a separate object first means a failed
    // wrap leaves the stored text as it was.
    for (int i = 0; i < std::min(m_iLineNum, wrapped.GetStringNum()); ++i) m_strCOrder.Add(wrapped.GetLine(i));
    return 1;
}

int CBcbGrEdit::SetLineNum(int count)
{
    try {
        if (count < 1 || count > GREDIT_LINE_NUM_MAX) ORV_THROW("lineNum is out of range");
        m_iLineNum = count;
        if (!AdjustOrder()) ORV_THROW("!AdjustOrder");
        // Has to follow AdjustOrder, which may have removed or shortened the line the caret was
        // on.
        ClampCaret();
        if (!InvalidateDraw()) ORV_THROW("!InvalidateDraw");
        return 1;
    } catch (const char* e) {
        DebugPrintf("%s:%s\n", "CBcbGrEdit::SetLineNum", e);
        return 0;
    }
}

int CBcbGrEdit::SetLineLength(int length)
{
    try {
        if (length < 1 || length > GREDIT_LINE_LENGTH_MAX) ORV_THROW("lineLength is out of range");
        ClampLineLength(length);
        m_iLineLength = length;
        if (!AdjustOrder()) ORV_THROW("!AdjustOrder");
        ClampCaret();
        if (!InvalidateDraw()) ORV_THROW("!InvalidateDraw");
        return 1;
    } catch (const char* e) {
        DebugPrintf("%s:%s\n", "CBcbGrEdit::SetLineLength", e);
        return 0;
    }
}

void CBcbGrEdit::ClampCaret()
{
    const int count = m_strCOrder.GetStringNum();
    m_iCursorY = std::max(0, std::min(m_iCursorY, count - 1));
    const char* line = m_strCOrder.GetLine(m_iCursorY);
    const int len = line ? int(strlen(line)) : 0;
    m_iCursorX = std::max(0, std::min(m_iCursorX, len));
    // Never inside a double-byte character.
    int p = 0;
    while (line && p < m_iCursorX) {
        const int n = StrControl::CharLen(line + p);
        // For a one-byte letter followed by a double-byte one, a caret at 2 would split the
        // second, so it falls back to 1.
        if (p + n > m_iCursorX) break;
        p += n;
    }
    m_iCursorX = p;
}

int CBcbGrEdit::SetString(const char* text)
{
    try {
        if (!text || !m_strCOrder.LoadFromMem(text, int(strlen(text)), 0)) ORV_THROW("!m_strCOrder.LoadFromMem");
        if (!AdjustOrder()) ORV_THROW("!AdjustOrder");
        // The caret stays at its line and column where it can and is not reset; Del1Letter relies
        // on this.
        ClampCaret();
        if (!InvalidateDraw()) ORV_THROW("!InvalidateDraw");
        return 1;
    } catch (const char* e) {
        DebugPrintf("%s:%s\n", "CBcbGrEdit::SetString", e);
        return 0;
    }
}

// The pointer leads into m_GetBuf, so it is valid until the next GetString call or the end of the
// edit. Copy the text to keep it longer.
const char* CBcbGrEdit::GetString()
{
    if (!GetTogetherAllStr(m_GetBuf)) {
        DebugPrintf("%s:%s\n", "CBcbGrEdit::GetString", "!GetTogetherAllStr");
        return nullptr;
    }
    return m_GetBuf.c_str();
}

int CBcbGrEdit::ClearString()
{
    m_strCOrder.Clear();
    m_strCOrder.Add("");
    m_iCursorX = 0;
    m_iCursorY = 0;
    if (!InvalidateDraw()) {
        DebugPrintf("%s:%s\n", "CBcbGrEdit::ClearString", "!InvalidateDraw");
        return 0;
    }
    return 1;
}

// Moves by bytes and lines, then corrects the target to a valid character boundary. AddString also
// uses it to jump over several lines at once.
int CBcbGrEdit::MoveCursor(int dx, int dy)
{
    int c = m_iCursorX + dx;
    int l = m_iCursorY + dy;
    const int count = m_strCOrder.GetStringNum();
    auto lengthOf = [this](int i) { return int(strlen(m_strCOrder.GetLine(i))); };
    if (0 <= l && l < count) {
        const char* line = m_strCOrder.GetLine(l);
        const int len = lengthOf(l);
        const bool last = l == count - 1;
        if (dy != 0 && dx == 0) {
            // Up and down keep to the line they reach, at its end at most.
            c = std::min(c, EndsWithLineFeed(line) ? len - 1 : len);
        } else if (!last && (len < c || (len == c && EndsWithLineFeed(line)))) {
            // Past the end of a line the caret goes to the start of the next. In "abc\n" column 4
            // already counts as past the end, while a wrapped "abcde" still allows column 5.
            ++l;
            c = 0;
        }
    }
    if (c < 0 && l > 0 && l - 1 < count) {
        --l;
        // Going left from column 0 lands at the end of the previous line but in front of its line
        // feed, at column 3 for "abc\n".
        c = lengthOf(l) - (EndsWithLineFeed(m_strCOrder.GetLine(l)) ? 1 : 0);
    }
    l = std::max(0, std::min({l, m_iLineNum - 1, count - 1}));
    const char* line = m_strCOrder.GetLine(l);
    const int len = line ? lengthOf(l) : 0;
    c = std::max(0, std::min(c, len));
    int p = 0;
    while (line && p < c) {
        const int n = StrControl::CharLen(line + p);
        if (p + n > c) {
            // A target inside a double-byte character is rounded in the direction of travel: from
            // 0 a step right reaches 2, and from 2 a step left reaches 0.
            if (dx >= 1) p += n;
            break;
        }
        p += n;
    }
    m_iCursorX = p;
    m_iCursorY = l;
    if (!InvalidateDraw()) {
        DebugPrintf("%s:%s\n", "CBcbGrEdit::MoveCursor", "!InvalidateDraw");
        return 0;
    }
    return 1;
}

int CBcbGrEdit::GetRestLength() const
{
    // Tests with as many spaces as the edit has cells, so the result is the room in single bytes
    // at the current caret.
    return GetFitLength(std::string(size_t(m_iLineNum) * size_t(m_iLineLength), ' ').c_str());
}

// Returns how many bytes of text can be inserted at the caret without exceeding m_iLineNum, in
// whole characters. With one line of length 5 holding "abc" and the caret at its end, "xyz" gives
// 2. The text is rewrapped per added character, so the cost grows with both lengths.
int CBcbGrEdit::GetFitLength(const char* text) const
{
    if (!text) return 0;
    const int count = m_strCOrder.GetStringNum();
    const int c = m_iCursorX, l = m_iCursorY;
    const std::string line = l >= 0 && l < count ? m_strCOrder.GetLine(l) : "";
    const std::string head = line.substr(0, std::min(size_t(std::max(c, 0)), line.size()));
    const std::string tail = line.substr(head.size());
    StrControl trial, wrapped;
    int fit = 0;
    for (int n = 0; text[n];) {
        const int next = n + StrControl::CharLen(text + n);
        trial.Clear();
        for (int i = 0; i < count; ++i) trial.Add(i == l ? (head + std::string(text, size_t(next)) + tail).c_str()
                                                        : m_strCOrder.GetLine(i));
        // Without a line at the caret, the new text is tried as a line of its own, just as
        // AddString would add it.
        if (l < 0 || l >= count) trial.Add(std::string(text, size_t(next)).c_str());
        if (!Wrap(trial, wrapped) || wrapped.GetStringNum() > m_iLineNum) break;
        fit = next;
        n = next;
    }
    return fit;
}

int CBcbGrEdit::AddString(const char* text)
{
    try {
        // An edit that does not accept input ignores the text and still reports success.
        if (!CheckEnableMsgProc()) return 1;
        if (!text) ORV_THROW("!szStr");
        // Cut beforehand to what fits, otherwise AdjustOrder would push existing text off the end.
        const std::string insert(text, size_t(GetFitLength(text)));
        const int c = m_iCursorX, l = m_iCursorY;
        if (l >= 0 && l < m_strCOrder.GetStringNum()) {
            std::string line = m_strCOrder.GetLine(l);
            line.insert(std::min(size_t(std::max(c, 0)), line.size()), insert);
            if (!m_strCOrder.ReplaceLine(l, line.c_str())) ORV_THROW("!ReplaceLine");
        } else if (!m_strCOrder.Add(insert.c_str())) {
            ORV_THROW("!Add");
        }
        if (!AdjustOrder()) ORV_THROW("!AdjustOrder");
        // The caret goes right behind the inserted bytes.
        int remaining = int(insert.size());
        int tx = c, ty = m_strCOrder.GetStringNum();
        for (int i = std::max(l, 0); i < m_strCOrder.GetStringNum(); ++i) {
            const int available = int(strlen(m_strCOrder.GetLine(i))) - (i == l ? c : 0);
            if (available >= remaining) {
                tx = remaining + (i == l ? c : 0);
                ty = i;
                break;
            }
            remaining -= available;
        }
        // MoveCursor takes distances, so the target is given relative to the old caret, which has
        // not moved yet.
        if (!MoveCursor(tx - c, ty - l)) ORV_THROW("!MoveCursor");
        return 1;
    } catch (const char* e) {
        DebugPrintf("%s:%s\n", "CBcbGrEdit::AddString", e);
        return 0;
    }
}

// Gives the caret as a byte offset into the joined text, a position that does not depend on where
// lines wrap.
int CBcbGrEdit::CaretOffset() const
{
    int offset = m_iCursorX;
    for (int i = 0; i < m_iCursorY && i < m_strCOrder.GetStringNum(); ++i) offset += int(strlen(m_strCOrder.GetLine(i)));
    return offset;
}

void CBcbGrEdit::OffsetToCaret(int offset)
{
    const int count = m_strCOrder.GetStringNum();
    for (int i = 0; i < count; ++i) {
        const char* line = m_strCOrder.GetLine(i);
        const int len = int(strlen(line));
        if (offset < len || (offset == len && !EndsWithLineFeed(line)) || i == count - 1) {
            m_iCursorX = offset;
            m_iCursorY = i;
            ClampCaret();
            return;
        }
        offset -= len;
    }
    m_iCursorX = m_iCursorY = 0;
}

int CBcbGrEdit::Del1Letter()
{
    try {
        const int offset = CaretOffset();
        std::string all;
        if (!GetTogetherAllStr(all)) ORV_THROW("!GetTogetherAllStr");
        int p = 0;
        while (p < offset && p < int(all.size())) p += StrControl::CharLen(all.c_str() + p);
        // At the end of the text, or if the offset is not on a character boundary, there is
        // nothing to delete and the call still succeeds.
        if (p != offset || p >= int(all.size())) return 1;
        all.erase(size_t(p), size_t(StrControl::CharLen(all.c_str() + p)));
        // The offset is not restored, as the text behind the deleted character moves up to the
        // caret.
        if (!SetString(all.c_str())) ORV_THROW("!SetString");
        return 1;
    } catch (const char* e) {
        DebugPrintf("%s:%s\n", "CBcbGrEdit::Del1Letter", e);
        return 0;
    }
}

int CBcbGrEdit::DelPrevLetter()
{
    try {
        const int offset = CaretOffset();
        if (offset <= 0) return 1;
        std::string all;
        if (!GetTogetherAllStr(all)) ORV_THROW("!GetTogetherAllStr");
        int start = 0;
        // Walks from the front to find where the character before the caret begins. With a
        // one-byte letter, a double-byte one and an offset of 3, start becomes 1 and two bytes are
        // erased.
        for (int p = 0; p < offset && p < int(all.size()); p += StrControl::CharLen(all.c_str() + p)) start = p;
        all.erase(size_t(start), size_t(offset - start));
        if (!SetString(all.c_str())) ORV_THROW("!SetString");
        // Rewrapping may have moved the text to other lines, so the caret is placed again from its
        // offset.
        OffsetToCaret(start);
        // SetString asked for a redraw before the caret was moved, so the new position needs its
        // own request.
        if (!InvalidateDraw()) ORV_THROW("!InvalidateDraw");
        return 1;
    } catch (const char* e) {
        DebugPrintf("%s:%s\n", "CBcbGrEdit::DelPrevLetter", e);
        return 0;
    }
}
