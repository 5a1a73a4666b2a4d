#include "BcbDfmDesktop.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bcbDrawObj.h"
#include "input.h"
#include "log.h"

CBcbDesktop* g_pDesktop = nullptr;

CBcbDesktop::~CBcbDesktop()
{
    // The forms still attached go with the desktop; nothing may point at them.
    m_pFormModal = nullptr;
    m_pFocus = nullptr;
    for (CBcbForm* form : m_vTakenOff) delete form;
}

int CBcbDesktop::Draw()
{
    CBcbDesktopBusy busy(this, true);
    const int ok = CBcbWin::Draw();
    m_bDrawQueued = true;
    return ok;
}

void CBcbDesktop::EnterFrameCall()
{
    if (m_iBusy == 0) {
        m_bDrawQueued = false;
        std::vector<CBcbForm*> gone;
        gone.swap(m_vTakenOff);
        for (CBcbForm* form : gone) delete form;
    }
    EnterBusy();
}

bool CBcbDesktop::Unlink(CBcbWin* form)
{
    CBcbWin* prev = nullptr;
    for (CBcbWin* n = Child(); n; prev = n, n = n->Next()) {
        if (n != form) continue;
        if (prev)
            LinkNext(prev, form->Next());
        else
            LinkChild(this, form->Next());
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
        if (m_pFormModal) {
            DebugPrintf("pForm:%s\n", form->GetFullName());
            DebugPrintf("m_pFormModal:%s\n", m_pFormModal->GetFullName());
            ORV_THROW("modal form is only 1");
        }
        if (form->GetId() == -1) ORV_THROW("id is disable");
        if (!SetTopForm(form)) ORV_THROW("!SetTopForm");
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
        Unlink(form);
        if (!AddChild(form, nullptr, nullptr, 1)) ORV_THROW("!AddChild");
        form->Show(true);
        return 1;
    } catch (const char* e) {
        DebugPrintf("%s:%s\n", "CBcbDesktop::SetTopForm", e);
        return 0;
    }
}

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
    m_pFocus = obj;
    if (old) old->OnKillFocus();
    if (obj) obj->OnSetFocus();
    return old;
}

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
    for (CBcbWin* n = Child(); n && !mine; n = n->Next()) mine = n == form;
    if (!mine) {
        DebugPrintf("%s:%s\n", "CBcbDesktop::RemoveForm", "not a form of the desktop");
        return 0;
    }
    form->Show(false);
    if (std::find(m_vPendingRemoval.begin(), m_vPendingRemoval.end(), form) == m_vPendingRemoval.end())
        m_vPendingRemoval.push_back(form);
    EnterBusy();
    LeaveBusy();
    return 1;
}

void CBcbDesktop::LeaveBusy()
{
    if (--m_iBusy > 0) return;
    while (!m_vPendingRemoval.empty()) {
        CBcbForm* form = m_vPendingRemoval.front();
        m_vPendingRemoval.erase(m_vPendingRemoval.begin());
        ++m_iBusy;
        TakeOff(form);
        --m_iBusy;
    }
}

void CBcbDesktop::TakeOff(CBcbForm* form)
{
    bool mine = false;
    for (CBcbWin* n = Child(); n && !mine; n = n->Next()) mine = n == form;
    if (!mine) return;
    if (m_pFormModal == form) m_pFormModal = nullptr;
    if (m_iCaptureID != -1) {
        CBcbWin* holder = GetObjByID(m_iCaptureID);
        if (holder && holder->GetForm() == form) m_iCaptureID = -1;
    }
    if (m_pFocus && m_pFocus->GetForm() == form) SetFocusObj(nullptr);
    // The kill-focus callback may have asked for this removal again.
    m_vPendingRemoval.erase(std::remove(m_vPendingRemoval.begin(), m_vPendingRemoval.end(), form),
                            m_vPendingRemoval.end());
    if (!Unlink(form)) return;
    form->SetParent(nullptr);
    if (m_bDrawQueued)
        m_vTakenOff.push_back(form);
    else
        delete form;
}

int ProcDesktopInput(CBcbDesktop* desktop, int log, int dispatch)
{
    if (!desktop) return -1;
    CBcbDesktopBusy busy(desktop, true);
    const INPUTSTATE* in = InputDevGetState();
    POINT pt {in->nX, in->nY};
    const int capture = desktop->GetCaptureID();
    if (capture != -1) {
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
    if (!hit) return id;
    if (in->wHold & INPUT_LCLICK) {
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
        snprintf(prefix, sizeof prefix, "%s_BTN_", formName);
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
