/*
 * Puts up a modal message box, lays out and draws a speech balloon, paints a chat form and fetches
 * pictures for list items. g_pfnMsgBoxCB holds the open box's caller until the box closes, and the
 * form's callback passes events there before acting on the buttons. The balloon works in two
 * stages: ProcSetWindowPos loads pictures and builds sprite records, and ProcDraw queues them each
 * frame. Prefix and margins must therefore be set before the layout that should show them.
 */
#include "bcbGameObj.h"

#include <cstdio>
#include <cstring>

#include "BcbDfmDesktop.h"
#include "Gloabel.h"
#include "bcbDrawObj.h"
#include "log.h"
#include "sound.h"
#include "texture.h"

BCBMSGPROC g_pfnMsgBoxCB = nullptr;

namespace {

constexpr int kSoundYes = 6;
constexpr int kSoundNo = 7;

// The modal state is lifted before the form is hidden. The caller is dropped even when the form
// cannot be found, but without a desktop nothing is touched.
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

// Looks up form, label and modal state before touching anything, so those refusals leave an open
// box as it is. 1 means only that the box is up; the choice reaches cb later, through the form's
// message callback.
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
        // Stored only once the form is modal, so a refused box leaves the previous caller's
        // pointer in place.
        g_pfnMsgBoxCB = cb;
        return 1;
    } catch (const char* e) {
        DebugPrintf("%s:%s\n", "BcbMessageBox", e);
        return 0;
    }
}

// The caller hears of the event first, because closing clears g_pfnMsgBoxCB. It also gets events
// with another sender or none; the sound and the close depend on the two buttons' ids alone,
// whatever the code is.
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

// ---------------------------------------------------------------- balloon

namespace {

constexpr char kFramePanel[] = "PNL_frame_";
// The corners with the top and bottom pieces. Sides 3 and 5 and centre 4 may be missing: the
// layout then leaves their records out, and ProcDraw fills the inside with a colour when 4 is
// absent.
constexpr int kNeededPieces[] = {0, 1, 2, 6, 7, 8};

int HideCB(CBcbWin* obj, void*, void*)
{
    obj->Show(false);
    return 1;
}

// Answers n rounded up to whole pieces of size; never below 0.
int PiecesFor(int n, int size)
{
    // size must not be 0; the callers test that first. 168 in pieces of 32 gives 5 + 1 = 6. When
    // the end pieces are wider than the form, n is negative: -100 gives -3 + 1 = -2, which becomes
    // 0.
    const int count = n / size + (n % size != 0 ? 1 : 0);
    return count < 0 ? 0 : count;
}

}  // namespace

CBcbChrMsgForm::~CBcbChrMsgForm() { Clear(); }

int CBcbChrMsgForm::PieceW(int n) const
{
    uint32_t w = 0, h = 0;
    if (m_pTex[n]) m_pTex[n]->GetSize(&w, &h);
    return int(w);
}

int CBcbChrMsgForm::PieceH(int n) const
{
    uint32_t w = 0, h = 0;
    if (m_pTex[n]) m_pTex[n]->GetSize(&w, &h);
    return int(h);
}

CBcbSimpleLabelDraw* CBcbChrMsgForm::Label()
{
    return Child() ? dynamic_cast<CBcbSimpleLabelDraw*>(Child()->GetObjByID(CHRMSG_ID_TXT)) : nullptr;
}

void CBcbChrMsgForm::Clear()
{
    if (!ClearTexArray(m_pTex, CHRMSG_PIECE_NUM)) DebugPrintf("%s:%s\n", "CBcbChrMsgForm::Clear", "release tex");
    m_vDraw.clear();
}

// Takes the end pieces, start and start + 2, off the width and fills the rest with piece start +
// 1. A form 200 wide with ends of 16 and a middle of 32 leaves 168, so 6 pieces. For a legal
// start, length is written even when the middle picture is missing; ProcDraw relies on that for
// its colour fill.
int CBcbChrMsgForm::GetNumOfFrameMid(int start, int* length)
{
    if (start != 0 && start != 3 && start != 6) {
        DebugPrintf("%d\n", start);
        DebugPrintf("%s:%s\n", "CBcbChrMsgForm::GetNumOfFrameMid", "start is illegal");
        return 0;
    }
    const int n = GetWidth() - PieceW(start) - PieceW(start + 2);
    if (length) *length = n;
    return m_pTex[start + 1] && PieceW(start + 1) > 0 ? PiecesFor(n, PieceW(start + 1)) : 0;
}

// Takes corners 0 and 6 off the height and fills the rest with piece 3. Height 120 with corners of
// 16 and 24 leaves 80, so pieces 32 high give 3 rows; at height 40 the corners fill the form and
// there are none.
int CBcbChrMsgForm::GetNumOfFrameMidV(int* length)
{
    int n = GetHeight();
    if (length) *length = n;
    if (!m_pTex[0] || !m_pTex[6]) return 0;
    n = GetHeight() - PieceH(0) - PieceH(6);
    if (length) *length = n;
    if (!m_pTex[3] || PieceH(3) <= 0 || PieceH(0) + PieceH(6) >= GetHeight()) return 0;
    return PiecesFor(n, PieceH(3));
}

// Rebuilds the frame from scratch: load pieces, count tiles, place records, fit the label. The old
// textures and records go first, so a failure before the new records are made leaves a balloon
// that queues nothing.
int CBcbChrMsgForm::ProcSetWindowPos()
{
    if (IsCreating()) return 1;
    try {
        Clear();
        if (!m_szPrefix[0]) ORV_THROW("!strlen prefix");
        if (!Child()) ORV_THROW("!pBcbWin");
        if (GetWidth() <= 0) {
            DebugPrintf("%d\n", GetWidth());
            ORV_THROW("0 >= GetWidth");
        }
        if (GetHeight() <= 0) {
            DebugPrintf("%d\n", GetHeight());
            ORV_THROW("0 >= GetHeight");
        }
        char prefix[CBCWIN_NAME_SIZE + sizeof kFramePanel];
        snprintf(prefix, sizeof prefix, "%s%s", kFramePanel, m_szPrefix);
        BCBWINLIST found;
        if (!Child()->EnumObjByCB(EnumPrefixObjOnFormCB, prefix, &found)) ORV_THROW("!EnumObj");
        for (int n = 0; n < CHRMSG_PIECE_NUM; ++n) {
            char want[CBCWIN_NAME_SIZE + sizeof kFramePanel + 8];
            snprintf(want, sizeof want, "%s%s_%d", kFramePanel, m_szPrefix, n);
            for (CBcbWin* w : found) {
                char name[300];
                if (!w->GetNameRemoveFormName(name, sizeof name)) {
                    DebugPrintf("%d:%s\n", n, w->GetFullName());
                    ORV_THROW("!GetNameRemoveFormName");
                }
                // The list holds the panels of all piece numbers and possibly of a longer prefix
                // that begins the same way, so only the exact name will do.
                if (strcmp(name, want) != 0) continue;
                auto* panel = dynamic_cast<CBcbGrPanel*>(w);
                if (!panel) ORV_THROW("!pPanel");
                char names[1][CBCWIN_NAME_SIZE] = {};
                snprintf(names[0], sizeof names[0], "%s", panel->GetGrName(0));
                if (!GetTexArray(&m_pTex[n], 1, names)) ORV_THROW("!GetTexArray");
                break;
            }
        }
        for (int n : kNeededPieces) {
            if (m_pTex[n]) continue;
            DebugPrintf("%d\n", n);
            ORV_THROW("iaNeedTexture == i");
        }
        int length = 0;
        const int top = GetNumOfFrameMid(0, &length);
        const int bottom = GetNumOfFrameMid(6, &length);
        const int columns = GetNumOfFrameMid(3, &length);
        const int rows = GetNumOfFrameMidV(&length);
        const bool sides = m_pTex[3] && m_pTex[5];
        // Nine slots for the piece numbers come first, then the repeated tiles. The total must
        // match the put calls below, which write by index without a check. Top 6, bottom 6, 3 rows
        // of 5 columns and both sides give 9 + 6 + 6 + 15 + 6 = 42.
        const size_t count = size_t(CHRMSG_PIECE_NUM) + size_t(top) + size_t(bottom) + size_t(rows) * size_t(columns) +
                             (sides ? 2 * size_t(rows) : 0);
        SPRITEDRAW blank;
        BcbDrawInit(&blank);
        m_vDraw.assign(count, blank);

        RECT rc;
        if (!GetClientRect(&rc)) ORV_THROW("!GetClientRect");
        auto put = [&](size_t slot, int x, int y, int piece) {
            m_vDraw[slot].x = x;
            m_vDraw[slot].y = y;
            m_vDraw[slot].pTexture = m_pTex[piece];
        };
        // Corners sit in the slots of their own numbers, because the border loops read slots 0, 2,
        // 6 and 8 back as their limits. Slots 1, 3, 4, 5 and 7 get no picture here, and ProcDraw
        // skips records without one.
        put(0, rc.left, rc.top, 0);
        put(2, rc.right - PieceW(2), rc.top, 2);
        put(6, rc.left, rc.bottom - PieceH(6), 6);
        put(8, rc.right - PieceW(8), rc.bottom - PieceH(8), 8);
        size_t slot = CHRMSG_PIECE_NUM;
        for (int i = 0; i < top; ++i) {
            int x = m_vDraw[0].x + PieceW(0) + i * PieceW(1);
            // The last tile is pulled back to end at the right corner and overlaps its neighbour.
            // With tiles of 32 starting at 16 and the corner at 184, the sixth would cover 176 to
            // 208, so it moves to 152.
            if (x + PieceW(1) > m_vDraw[2].x) x = m_vDraw[2].x - PieceW(1);
            put(slot++, x, rc.top, 1);
        }
        for (int i = 0; i < bottom; ++i) {
            int x = m_vDraw[6].x + PieceW(6) + i * PieceW(7);
            if (x + PieceW(7) > m_vDraw[8].x) x = m_vDraw[8].x - PieceW(7);
            put(slot++, x, rc.bottom - PieceH(7), 7);
        }
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                put(slot++, rc.left + PieceW(3) + c * PieceW(4), rc.top + PieceH(0) + r * PieceH(3), 4);
        if (sides) {
            for (int r = 0; r < rows; ++r) {
                const int y = rc.top + PieceH(0) + r * PieceH(3);
                put(slot++, rc.left, y, 3);
                put(slot++, rc.right - PieceW(5), y, 5);
            }
        }

        CBcbSimpleLabelDraw* label = Label();
        if (!label) ORV_THROW("!FORM_CHRMSG_TXT_MSG");
        const int cx = GetWidth() - m_iMarginLeft - m_iMarginRight;
        const int cy = GetHeight() - m_iMarginTop - m_iMarginBottom;
        if (cx < 1 || cy < 1) {
            DebugPrintf("cx:%d, cy:%d\n", cx, cy);
            ORV_THROW("text size");
        }
        if (!label->SetWindowPos(m_iMarginLeft, m_iMarginTop, cx, cy)) ORV_THROW("FORM_CHRMSG_TXT_MSG SetWindowPos");
        // The records were made anew from BcbDrawInit, so the balloon's own priority has to be put
        // in after each layout.
        for (SPRITEDRAW& d : m_vDraw) d.priority = m_iZ;
        return 1;
    } catch (const char* e) {
        DebugPrintf("%s\n", GetFullName() ? GetFullName() : "");
        DebugPrintf("%s:%s\n", "CBcbChrMsgForm::ProcSetWindowPos", e);
        return 0;
    }
}

// Without the centre picture the inside is a plain rectangle. With the prefix "blu" it reaches to
// 2 pixels from the form's edge, into the border's area; otherwise it starts after the top-left
// corner, with the size that the two count methods give through length.
int CBcbChrMsgForm::ProcDraw()
{
    if (m_vDraw.empty()) return 1;
    if (!m_pTex[4]) {
        const int x = m_vDraw[0].x, y = m_vDraw[0].y;
        RECT fill;
        if (strcmp(m_szPrefix, "blu") == 0) {
            fill = {x + 2, y + 2, x + GetWidth() - 2, y + GetHeight() - 2};
        } else {
            int width = 0, height = 0;
            GetNumOfFrameMid(3, &width);
            GetNumOfFrameMidV(&height);
            fill = {x + PieceW(0), y + PieceH(0), x + PieceW(0) + width, y + PieceH(0) + height};
        }
        if (fill.right > fill.left && fill.bottom > fill.top) DrawListPushRect(&fill, m_iZ, m_dwFillColor, 0);
    }
    for (SPRITEDRAW& d : m_vDraw)
        if (d.pTexture) DrawListPushSprite(&d);
    return 1;
}

void CBcbChrMsgForm::OnLButtonDown(const POINT*)
{
    if (CheckEnableMsgProc()) GetMsg(this, BCBMSG_LCLICK);
}

int CBcbChrMsgForm::AfterLoadDFM()
{
    try {
        if (!Child()) ORV_THROW("!pBcbWin");
        // This hides the label as well, so it has to be shown again afterwards. The hidden panels
        // still serve: the layout reads the picture names from them.
        Child()->EnumObjByCB(HideCB, nullptr, nullptr);
        CBcbSimpleLabelDraw* label = Label();
        if (!label) ORV_THROW("!pLabel");
        label->Show(true);
        label->SetFontType(1);
        if (!label->SetStr("")) ORV_THROW("!SetText");
        label->Enable(false);
        m_ptLabelLoaded = {label->GetRect().left, label->GetRect().top};
        return 1;
    } catch (const char* e) {
        DebugPrintf("%s:%s\n", "CBcbChrMsgForm::AfterLoadDFM", e);
        return 0;
    }
}

int CBcbChrMsgForm::SetFramePrefix(const char* prefix)
{
    snprintf(m_szPrefix, sizeof m_szPrefix, "%s", prefix ? prefix : "");
    return 1;
}

int CBcbChrMsgForm::SetText(const char* text)
{
    CBcbSimpleLabelDraw* label = Label();
    if (!label) {
        DebugPrintf("%s:%s\n", "CBcbChrMsgForm::SetText", "!pLabel");
        return 0;
    }
    return label->SetStr(text);
}

void CBcbChrMsgForm::SetTextColor(uint8_t red, uint8_t green, uint8_t blue)
{
    if (CBcbSimpleLabelDraw* label = Label())
        label->SetColor(red, green, blue);
    else
        DebugPrintf("%s:%s\n", "CBcbChrMsgForm::SetTextColor", "!pLabel");
}

double CBcbChrMsgForm::GetStrWidth(const char* text)
{
    CBcbSimpleLabelDraw* label = Label();
    if (!label || !text) {
        DebugPrintf("%s:%s\n", "CBcbChrMsgForm::GetStrWidth", "!pLabel");
        return 0;
    }
    const double w = label->GetStrWidth(text);
    return w < 0 ? 0 : w;
}

void CBcbChrMsgForm::SetFontType(int type)
{
    if (CBcbSimpleLabelDraw* label = Label())
        label->SetFontType(type);
    else
        DebugPrintf("%s:%s\n", "CBcbChrMsgForm::SetFontType", "!pLabel");
}

// Finds label and animation before changing anything, so the parts do not end up on different
// levels. m_iZ carries the value to the colour fill and the next layout.
void CBcbChrMsgForm::SetZ(int priority)
{
    CBcbSimpleLabelDraw* label = Label();
    auto* anim = Child() ? dynamic_cast<CBcbGrAnimDraw*>(Child()->GetObjByID(CHRMSG_ID_ANIM)) : nullptr;
    if (!label || !anim) {
        DebugPrintf("%s:%s\n", "CBcbChrMsgForm::SetZ", label ? "!pAnim" : "!pLabel");
        return;
    }
    label->SetZ(priority);
    anim->SetZ(priority);
    for (SPRITEDRAW& d : m_vDraw) d.priority = priority;
    m_iZ = priority;
}

// right and bottom are margins, not coordinates: in a form 200 wide, x = 30 with right = 20 gives
// a label 150 wide. The stored four let ProcSetWindowPos fit the label again after a resize.
void CBcbChrMsgForm::SetTextPos(const POINT* pt, int right, int bottom)
{
    CBcbSimpleLabelDraw* label = Label();
    if (!label || !pt) {
        DebugPrintf("%s:%s\n", "CBcbChrMsgForm::SetTextPos", "!pLabel");
        return;
    }
    label->SetWindowPos(pt->x, pt->y, GetWidth() - right - pt->x, GetHeight() - bottom - pt->y);
    m_iMarginLeft = pt->x;
    m_iMarginTop = pt->y;
    m_iMarginRight = right;
    m_iMarginBottom = bottom;
}

void CBcbChrMsgForm::ResetTextPos()
{
    // SetTextPos stores its arguments as margins, here the loaded position and two zeros, so the
    // defaults must be written after it. Until the next layout the label runs to the form's right
    // and bottom edges.
    SetTextPos(&m_ptLabelLoaded, 0, 0);
    m_iMarginLeft = 22;
    m_iMarginTop = 12;
    m_iMarginRight = 22;
    m_iMarginBottom = 32;
}

// ---------------------------------------------------------------- chat form

int CBcbChatForm::ProcDraw()
{
    RECT rc;
    if (!GetClientRect(&rc)) return DrawFailed("!GetClientRect");
    DrawListPushRect(&rc, DRAWLIST_DEFAULT_PRIORITY, m_dwColor, 0);
    return 1;
}

void CBcbChatForm::SetColor(uint8_t alpha, uint8_t red, uint8_t green, uint8_t blue)
{
    // Widened before the shift, since an alpha of 128 or more shifted by 24 does not fit a signed
    // int. 200, 60, 107, 205 give 0xC83C6BCD.
    m_dwColor = uint32_t(alpha) << 24 | uint32_t(red) << 16 | uint32_t(green) << 8 | blue;
}

// ---------------------------------------------------------------- list items

CBcbCardItem::~CBcbCardItem()
{
    // Clear keeps the pointers when the cache refuses the release, so they are set to null
    // afterwards in either case.
    CBcbCardItem::Clear();
    // The cache's texture is never handed to the texture manager, even when
    // the cache no longer knew it.
    m_pTexture = nullptr;
    m_Draw.pTexture = nullptr;
}

int CBcbCardItem::ReadyTexture()
{
    try {
        // A picture already held is kept, so repeated calls take no further references.
        if (m_pTexture) return 1;
        const CARDDATA* card = m_iId >= 0 ? GlobalGetCardByIx(uint32_t(m_iId)) : nullptr;
        if (!card) {
            DebugPrintf("id:%d\n", m_iId);
            ORV_THROW("!pCard");
        }
        CCardTexture* tex = GlobalGetCardTex(card->cardNo, card->category, m_iCardKind);
        if (!tex) {
            // The cache counted a reference to the missing picture as well.
            GlobalReleaseCardTex(card->cardNo, card->category, m_iCardKind);
            DebugPrintf("id:%d\n", m_iId);
            ORV_THROW("!m_pTexture");
        }
        m_pTexture = tex;
        m_Draw.pTexture = tex;
        return 1;
    } catch (const char* e) {
        DebugPrintf("%s:%s\n", "CBcbCardItem::ReadyTexture", e);
        return 0;
    }
}

// The cache key is worked out again from m_iId and m_iCardKind. Neither may change while a picture
// is held, or the wrong reference would be given back.
void CBcbCardItem::Clear()
{
    if (!m_pTexture) return;
    const CARDDATA* card = m_iId >= 0 ? GlobalGetCardByIx(uint32_t(m_iId)) : nullptr;
    if (!card || GlobalReleaseCardTex(card->cardNo, card->category, m_iCardKind) == -1) {
        DebugPrintf("%s:%s\n", "CBcbCardItem::Clear", "CardDeckOut was fail");
        return;
    }
    m_pTexture = nullptr;
    m_Draw.pTexture = nullptr;
}

int CBcbIconItem::ReadyTexture()
{
    // GetTexArray loads only empty slots, so without this a new name would leave the old picture
    // in place.
    Clear();
    if (!GetTexArray(&m_pTexture, 1, &m_szTexName)) {
        DebugPrintf("%s:%s\n", "CBcbIconItem::ReadyTexture", "!GetTexArray");
        return 0;
    }
    m_Draw.pTexture = m_pTexture;
    return 1;
}

void CBcbIconItem::SetTexName(const char* name) { snprintf(m_szTexName, sizeof m_szTexName, "%s", name ? name : ""); }
