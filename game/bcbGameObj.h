// The game's own form objects: the message box (a modal box on one of the two
// common forms loaded at start-up, with a text and an OK button, the attention
// kind, or a yes and a no button, centred over whatever runs), the message
// balloon, the chat form, and the card and icon items of the item list.
#pragma once
#include <cstdint>
#include <vector>

#include "BcbDfm.h"
#include "BcbDfmItemList.h"
#include "drawList.h"

class CPackTexture;
class CBcbSimpleLabelDraw;

constexpr int BCBMSGBOX_ATTENTION = 0;
constexpr int BCBMSGBOX_YESNO = 1;

// The object ids of the two boxes' forms, labels and buttons.
constexpr int BCBMSGBOX_ID_ATTENTION = 316;
constexpr int BCBMSGBOX_ID_ATTENTION_TXT = 318;
constexpr int BCBMSGBOX_ID_ATTENTION_OK = 319;
constexpr int BCBMSGBOX_ID_YESNO = 240;
constexpr int BCBMSGBOX_ID_YESNO_TXT = 242;
constexpr int BCBMSGBOX_ID_YESNO_YES = 243;
constexpr int BCBMSGBOX_ID_YESNO_NO = 244;

// The open box's caller, null when none.
extern BCBMSGPROC g_pfnMsgBoxCB;

// Opens the box of the kind with the text; every event of the box's form goes
// to cb first (the answering button is told by its id). Nothing changes when
// the kind, its form or its label is missing or a modal form is open.
int BcbMessageBox(const char* text, int kind, BCBMSGPROC cb);
void BcbMessageBoxYesNoCB(CBcbWin* sender, int code);
void BcbMessageBoxAttentionCB(CBcbWin* sender, int code);
// Closes the yes/no box.
void BcbMessageBoxClose();

// The balloon form's objects.
constexpr int CHRMSG_ID_FORM = 320;
constexpr int CHRMSG_ID_TXT = 321;
constexpr int CHRMSG_ID_ANIM = 338;
constexpr int CHRMSG_PIECE_NUM = 9;

// "TForm_chrMsg": the speech balloon of any size. Its border is laid from
// nine-piece frame pictures (0 top-left, 1 top, 2 top-right, 3 left, 4 centre,
// 5 right, 6 bottom-left, 7 bottom, 8 bottom-right; 0, 1, 2, 6, 7, 8 needed),
// the graphic names of its hidden panels "PNL_frame_<prefix>_<n>"; its inside
// is filled with one colour, and its label is fitted inside margins. A new
// size or prefix takes effect at the next SetWindowPos.
class CBcbChrMsgForm : public CBcbForm {
public:
    CBcbChrMsgForm() = default;
    ~CBcbChrMsgForm() override;
    // The layout; nothing while the form is read from its file.
    int ProcSetWindowPos() override;
    int ProcDraw() override;
    void Clear() override;
    // Reports BCBMSG_LCLICK to the form's own message callback.
    void OnLButtonDown(const POINT* pt) override;
    int ActsOncePerPress() const override { return 1; }

    // Once after loading: every object hidden but the label, which is
    // emptied, given the balloon font and disabled so clicks reach the form.
    int AfterLoadDFM();
    int SetFramePrefix(const char* prefix);
    int SetText(const char* text);
    void SetTextColor(uint8_t red, uint8_t green, uint8_t blue);
    // In the label's font; 0 on failure.
    double GetStrWidth(const char* text);
    void SetFontType(int type);
    void SetZ(int priority);
    // The label at pt (relative to the form), its right and bottom margins
    // given; the four become the margins of the next layouts.
    void SetTextPos(const POINT* pt, int right, int bottom);
    void ResetTextPos();
    // Pieces along the row that starts with piece start (0, 3 or 6), and
    // middle rows; length is what they cover. Never below 0.
    int GetNumOfFrameMid(int start, int* length);
    int GetNumOfFrameMidV(int* length);

    const std::vector<SPRITEDRAW>& GetRecords() const { return m_vDraw; }
    int GetZ() const { return m_iZ; }

    // ARGB; the owner may write it.
    uint32_t m_dwFillColor = 0xDA000000;

private:
    CBcbSimpleLabelDraw* Label();
    int PieceW(int n) const;
    int PieceH(int n) const;

    int32_t m_iZ = DRAWLIST_DEFAULT_PRIORITY;
    std::vector<SPRITEDRAW> m_vDraw;
    CPackTexture* m_pTex[CHRMSG_PIECE_NUM] = {};
    char m_szPrefix[CBCWIN_NAME_SIZE] = {};
    int32_t m_iMarginLeft = 22;
    int32_t m_iMarginTop = 12;
    int32_t m_iMarginRight = 22;
    int32_t m_iMarginBottom = 32;
    POINT m_ptLabelLoaded {};
};

// "TForm_Chat": a form that paints its whole rectangle in one translucent
// colour behind its children.
class CBcbChatForm : public CBcbFormDraw {
public:
    int ProcDraw() override;
    void SetColor(uint8_t alpha, uint8_t red, uint8_t green, uint8_t blue);
    uint32_t GetColor() const { return m_dwColor; }

private:
    uint32_t m_dwColor = 200u << 24 | 60u << 16 | 107u << 8 | 205u;
};

// A card picture from the card picture cache; its id is the card's position
// in the sorted card table. It holds at most one reference, gives it back to
// the cache (never to the texture manager), and a picture that is missing
// stays so until the item leaves the page.
class CBcbCardItem : public CBcbItemDraw {
public:
    ~CBcbCardItem() override;
    void Clear() override;
    int ReadyTexture() override;

    // The picture kind asked of the cache: the small picture.
    int32_t m_iCardKind = 1;
};

// A picture by name (a panel's graphic name, set before the item is added).
class CBcbIconItem : public CBcbItemDraw {
public:
    int ReadyTexture() override;
    void SetTexName(const char* name);
    const char* GetTexName() const { return m_szTexName; }

private:
    char m_szTexName[CBCWIN_NAME_SIZE] = {};
};
