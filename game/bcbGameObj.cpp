#include "bcbGameObj.h"

#include "BcbDfmDesktop.h"
#include "bcbDrawObj.h"
#include "log.h"
#include "sound.h"

BCBMSGPROC g_pfnMsgBoxCB = nullptr;

namespace {

constexpr int kSoundYes = 6;
constexpr int kSoundNo = 7;

void CloseBox(int formId)
{
    if (!g_pDesktop) return;
    if (CBcbWin* form = g_pDesktop->GetObjByID(formId)) {
        g_pDesktop->ClearModalForm(form->AsForm());
        form->Show(false);
    }
    g_pfnMsgBoxCB = nullptr;
}

}  // namespace

int BcbMessageBox(const char* text, int kind, BCBMSGPROC cb)
{
    try {
        if (!g_pDesktop || (kind != BCBMSGBOX_ATTENTION && kind != BCBMSGBOX_YESNO)) ORV_THROW("!pForm");
        const bool yesNo = kind == BCBMSGBOX_YESNO;
        CBcbWin* found = g_pDesktop->GetObjByID(yesNo ? BCBMSGBOX_ID_YESNO : BCBMSGBOX_ID_ATTENTION);
        CBcbForm* form = found ? found->AsForm() : nullptr;
        if (!form) ORV_THROW("!pForm");
        auto* label =
            dynamic_cast<CBcbSimpleLabel*>(g_pDesktop->GetObjByID(yesNo ? BCBMSGBOX_ID_YESNO_TXT : BCBMSGBOX_ID_ATTENTION_TXT));
        if (!label) ORV_THROW("!pLabel");
        // A second box would take over the open one's text and answer.
        if (g_pDesktop->GetModalForm()) ORV_THROW("!SetModal");
        form->SetWindowPos((g_pDesktop->GetWidth() - form->GetWidth()) / 2,
                           (g_pDesktop->GetHeight() - form->GetHeight()) / 2, form->GetWidth(), form->GetHeight());
        form->SetMsgCB(yesNo ? BcbMessageBoxYesNoCB : BcbMessageBoxAttentionCB);
        if (!label->SetStr(text ? text : "")) ORV_THROW("");
        if (!g_pDesktop->SetModalForm(form)) ORV_THROW("!SetModal");
        g_pfnMsgBoxCB = cb;
        return 1;
    } catch (const char* e) {
        DebugPrintf("%s:%s\n", "BcbMessageBox", e);
        return 0;
    }
}

void BcbMessageBoxYesNoCB(CBcbWin* sender, int code)
{
    if (g_pfnMsgBoxCB) g_pfnMsgBoxCB(sender, code);
    if (!sender) return;
    if (sender->GetId() == BCBMSGBOX_ID_YESNO_YES) {
        g_SoundMng.PlaySE(kSoundYes);
        BcbMessageBoxClose();
    } else if (sender->GetId() == BCBMSGBOX_ID_YESNO_NO) {
        g_SoundMng.PlaySE(kSoundNo);
        BcbMessageBoxClose();
    }
}

void BcbMessageBoxAttentionCB(CBcbWin* sender, int code)
{
    if (g_pfnMsgBoxCB) g_pfnMsgBoxCB(sender, code);
    if (!sender || sender->GetId() != BCBMSGBOX_ID_ATTENTION_OK) return;
    g_SoundMng.PlaySE(kSoundYes);
    CloseBox(BCBMSGBOX_ID_ATTENTION);
}

void BcbMessageBoxClose() { CloseBox(BCBMSGBOX_ID_YESNO); }
