// The drawing side of the form toolkit's controls: sprite and text record
// helpers, texture arrays loaded by picture name, and the drawing classes of
// the panel, drag panel, two-state button, number display, animation and
// label. Records are members of their control, queued by pointer every frame
// while the control is visible; a control loads its pictures on its first
// visible frame and draws from the next one.
// Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "BcbDfm.h"
#include "BcbDfmScrollBar.h"
#include "BcbDfmDesktop.h"
#include "drawList.h"

class CPackTexture;
class CBcbGrPanelDraw;

// At most this many tiles fill one panel; a larger area is logged.
constexpr int BCBDRAW_TILE_MAX = 256;

SPRITEDRAW* BcbDrawInit(SPRITEDRAW* rec);
void BcbDrawSetRect(SPRITEDRAW* rec, const RECT* rc);
// Fills tiles with copies of the template, placed so the last column and row
// end on the rectangle's right and bottom edges. Without texture (or one of
// zero size) there are no tiles. Answers 0 when the area needed more than
// BCBDRAW_TILE_MAX tiles (the first ones are kept).
int BcbDrawTileRect(SPRITEDRAW* tmpl, std::vector<SPRITEDRAW>& tiles, const RECT* rc);
int BcbDrawSetAlpah(SPRITEDRAW* rec, float alpha);
// Releases every loaded entry and empties it.
int ClearTexArray(CPackTexture** tex, int count);
// Loads every empty entry from its picture name; the first failure ends it.
int GetTexArray(CPackTexture** tex, int count, const char (*names)[CBCWIN_NAME_SIZE]);
void SetTexDepthByVram32M();
void SetTexDepthByVram128M();

// Records laid line under line at (x, y), a pixels apart (also their font
// size); the first indented. With frame set a filled box of frameColor
// (ARGB) goes behind each line that has text, from where its text starts,
// as wide as its bytes times charWidth.
void BcbDrawTextLines(std::vector<TEXTDRAW>& recs, int x, int y, int a, int indent, double charWidth, bool frame,
                      uint32_t frameColor);
// Wraps each line to dspWidth pixels at any character boundary, at least one
// character a line. Fails, leaving the lines, when dspWidth < fontSize.
int SplitStrByDspWidth(StrControl& lines, int dspWidth, int fontType, int fontSize);

// The template record, the tiles copied from it and the panel's texture,
// shared by the panel and the drag panel.
struct BCBTILES {
    BCBTILES();
    SPRITEDRAW tmpl;
    std::vector<SPRITEDRAW> tiles;
    CPackTexture* pTexture = nullptr;
    bool bCapLogged = false;
    void Bind(CPackTexture* tex);
    // Retiles the rectangle; a cap is logged once with the owner's name.
    void Tile(const RECT* rc, const char* owner);
    void Push();
    int Release();
};

// A panel's draw hook: answers nonzero when it drew the panel itself; the
// template is placed on the panel's client rectangle.
using BCBPANELDRAWPROC = int (*)(CBcbGrPanelDraw* panel, SPRITEDRAW* tmpl);

class CBcbGrPanelDraw : public CBcbGrPanel {
public:
    ~CBcbGrPanelDraw() override;
    int ProcSetWindowPos() override;
    int ProcDraw() override;
    void Clear() override;
    virtual int GetTexture();
    int ChangeTexture(const char* name);
    void SetAlpha(float alpha);
    float GetAlpha() const;
    void SetZ(int priority);
    const std::vector<SPRITEDRAW>& GetTiles() const { return m_Tiles.tiles; }

    BCBPANELDRAWPROC m_pfnDrawCB = nullptr;

private:
    BCBTILES m_Tiles;
};

class CBcbGrDragPanelDraw : public CBcbGrDragPanel {
public:
    ~CBcbGrDragPanelDraw() override;
    int ProcSetWindowPos() override;
    int ProcDraw() override;
    void Clear() override;

private:
    BCBTILES m_Tiles;
};

class CBcbGrSButtonDraw : public CBcbGrSButton {
public:
    CBcbGrSButtonDraw();
    ~CBcbGrSButtonDraw() override;
    int ProcSetWindowPos() override;
    int ProcDraw() override;
    void Clear() override;
    void OnChangeCheck(bool checked) override;
    int SetGrIx(int index);
    int GetGrIx() const { return m_iGrIx; }
    void SetZ(int priority) { m_Draw.priority = priority; }
    const SPRITEDRAW& GetRecord() const { return m_Draw; }

private:
    SPRITEDRAW m_Draw;
    CPackTexture* m_pTexture[2] = {};
    int m_iGrIx = 0;
};

class CBcbGrNumDraw : public CBcbGrNum {
public:
    CBcbGrNumDraw();
    ~CBcbGrNumDraw() override;
    int ProcDraw() override;
    void Clear() override;
    int SetDspNum(int number) override;
    int SetDigit(int count) override;
    void SetZ(int priority);

private:
    SPRITEDRAW m_Draw[GRNUM_DIGIT_MAX];
    CPackTexture* m_pTexture[10] = {};
};

class CBcbGrAnimDraw : public CBcbGrAnim {
public:
    CBcbGrAnimDraw();
    ~CBcbGrAnimDraw() override;
    void OnShow(bool shown) override;
    int ProcDraw() override;
    void Clear() override;
    void SetZ(int priority) { m_Draw.priority = priority; }
    // Loads the frames and restarts the clock when visible; 0 when a frame
    // could not be loaded (the others are kept and drawn).
    int LoadTexture();
    // The frame shown elapsed milliseconds after the start.
    int ChooseFrame(uint32_t elapsed) const;

private:
    SPRITEDRAW m_Draw;
    CPackTexture* m_pTexture[GRANIM_FRAME_MAX] = {};
    bool m_bLoaded = false;
};

class CBcbSimpleLabelDraw : public CBcbSimpleLabel {
public:
    CBcbSimpleLabelDraw();
    int ProcSetWindowPos() override { return 1; }
    int ProcDraw() override;
    int SetStr(const char* text) override;
    void SetColor(uint8_t red, uint8_t green, uint8_t blue) override;
    void SetFontType(int type) override;
    void SetFontSize(int size) override;
    void SetZ(int priority);
    // "$n" becomes a line feed; double-byte characters are copied whole.
    static int ConvGameText(const char* text, std::string& out);
    int SplitStrByWidth(StrControl& lines);
    // In pixels with the label's font; -1 when it cannot be measured.
    double GetStrWidth(const char* text);
    // The widest line shown.
    double GetStrWidth();
    const std::vector<TEXTDRAW>& GetRecords() const { return m_vDraw; }

private:
    std::vector<TEXTDRAW> m_vDraw;
    std::string m_LastText;
};

class CBcbScrollBarDraw : public CBcbScrollBar {
public:
    CBcbScrollBarDraw();
    ~CBcbScrollBarDraw() override;
    int ProcDraw() override;
    void Clear() override;
    // Loads the pictures, fixes the button rectangles and end sizes and makes
    // the records; answers 0, to be tried again, when a picture is missing.
    int TextureSetting();
    int DrawTextures();
    // Copies of a picture that cover the bar's length; 0 without picture.
    int GetRepeatNum(CPackTexture* tex) const;
    const std::vector<SPRITEDRAW>& GetRailRecords() const { return m_vRail; }
    const std::vector<SPRITEDRAW>& GetCursorMidRecords() const { return m_vCurMid; }

private:
    int AxisOfTexture(CPackTexture* tex) const;

    SPRITEDRAW m_DrawIncrease;
    SPRITEDRAW m_DrawDecrease;
    SPRITEDRAW m_DrawCur2;
    SPRITEDRAW m_DrawCur0;
    std::vector<SPRITEDRAW> m_vRail;
    std::vector<SPRITEDRAW> m_vCurMid;
    CPackTexture* m_pTex[BCBBAR_GR_NUM] = {};
};

// The text edit's drawing: a text record per line, and while it has the
// focus the caret, the composition green on white boxes from the caret on,
// and its target clause in red over it. What fits comes from the client
// rectangle: a byte is half the font size wide, a line one font size high.
class CBcbGrEditDraw : public CBcbGrEdit {
public:
    CBcbGrEditDraw();
    int ProcSetWindowPos() override;
    int ProcDraw() override;
    int InvalidateDraw() override;
    // At most 255 bytes, so a line fits a text record.
    void ClampLineLength(int& length) override;
    int GetLineNum() const override { return int(m_vLine.size()); }
    // A count outside 1 to 5 is ignored.
    int SetLineNum(int count) override;
    void SetFontType(int type) override;
    void SetColor(uint8_t red, uint8_t green, uint8_t blue);
    int ProcDrawComposition(int left, int top, const CBcbDesktop* desktop, double charWidth);
    int ProcDrawCompSel(int left, int top, const CBcbDesktop* desktop, double charWidth);
    // Bytes per line and rows of the client rectangle, each at least 1.
    int GetStrWidthAndHeight(int* chars, int* rows);

    const std::vector<TEXTDRAW>& GetLineRecords() const { return m_vLine; }

private:
    // The composition cut as it is drawn: its first chunk the rest of the
    // caret's line, then whole lines.
    int SplitComposition(const CBcbDesktop* desktop, StrControl& chunks) const;

    std::vector<TEXTDRAW> m_vLine;
    TEXTDRAW m_Caret;
    std::vector<TEXTDRAW> m_vComp;
    std::vector<TEXTDRAW> m_vClause;
    int32_t m_iLeft = 0;
    int32_t m_iTop = 0;
    int32_t m_iRight = 0;
    int32_t m_iBottom = 0;
};
