/*
 * Builds text windows from 8-pixel frame pieces and keeps them in a ring whose head is the newest.
 * FormCreate builds a window, links it in, takes room for buttons or a page mark and then lays out
 * the text as runs of one colour. The Form task passes input to the newest window alone and draws
 * from oldest to newest, so newer windows cover older ones. Choices and requests to close go to
 * the owner task, whose answer decides whether the window goes. The guide line is built the same
 * way but stands outside the ring.
 */
#include "formWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "input.h"
#include "log.h"
#include "memory.h"
#include "taskList.h"
#include "texMng.h"
#include "texture.h"

// The newest window: pNext leads to older ones, and pPrev of this head is the oldest. A lone
// window points to itself both ways.
FormWindow* g_FormList = nullptr;
FormWindow* g_FormGuide = nullptr;

namespace {

const char kFormTag[] = "FORM";
constexpr int kCell = 8;
constexpr int kLine = 20;
constexpr int kFullWidth = 20;
constexpr int kHalfWidth = 10;
constexpr int kTextInset = 4;
constexpr int kButtonW = 64, kButtonH = 24, kButtonRoom = 28;
constexpr int kMarkW = 32, kMarkH = 16, kMarkRoom = 20;
constexpr uint32_t kHighlight = 0xC0FFFF00;
constexpr int kFirstRow = 602;
constexpr int kGuideY = 548, kGuideH = 44, kGuideMaxChars = 38;
constexpr int kScreenW = 800;

// Pack 00 entries: the digits 0 to 9, the frame, arrows, marks and buttons.
const int kFormTexEntries[FORM_TEXTBL_NUM] = {2,   4,   5,   6,   7,   8,   9,   10,  11,  13,
                                              514, 521, 518, 515, 519, 513, 520, 517, 272, 273,
                                              376, 377, 534, 535, 536, 337, 339, 522, 275};
TEXTBL g_FormTexTable[FORM_TEXTBL_NUM + 1] = {};

// COLORREF values with red in the low byte, indexed by the digit of a $c code.
const uint32_t kTextColors[10] = {0xFFFFFF, 0xFFFF91, 0x3232FF, 0xFFB800, 0x00FF00,
                                  0x00FFFF, 0x3232FF, 0x808080, 0xFFFFFF, 0xFFFFFF};

const char* const kGuideTexts[FORM_GUIDE_NUM + 1] = {
    nullptr,
    "選択しているカードを左クリックしてください。",
    "選択している勢力エリアを左クリックしてください。",
    "使用するパワーカードを左クリックしてください。",
    "メインフェイズ／左クリックでカードを拡大、右クリックでメニュー表示",
    "キャラクターカードのセット／カードを選択してください。",
    "ブレイクカードのセット／カードを選択してください。",
    "パワーカードフェイズ／左クリックでカードを拡大、右クリックでメニュー表示",
    "パワーカードフェイズ／カードを選択してください。",
    "ブレイクカードのセット／使用するパワーカードを選択してください。",
    "ブレイクカードのセット／ブレイクするカードを選択してください。",
    "アタック宣言／アタックするカードを選択してください。",
    "アタック宣言／使用するパワーカードを選択してください。",
    "ディスカードフェイズ／手札が８枚以上です。捨てるカードを選択してください。",
    "アタック宣言／アタック目標を選択してください。",
    "引き分けです。",
    "ガードするカードを選択してください。",
    "メインフェイズ／カードを選択してください。",
    "ブレイクカードのセット／選択中のカードではブレイクできません。",
    "先攻後攻を決めます。",
    "先攻です。",
    "後攻です。",
    "もう一度。",
    "デッキ置き場を左クリックしてください。",
    "キャラクターカードのセット／選択中のカードではセットできません。",
};

const char* const kGuideFormats[4] = {
    "「%s」の攻撃",
    "「%s」の攻撃／相手はガードしませんでした。",
    "「%s」でガードしました。",
    "「%s」の勝利です。",
};

// Bytes 0xA0 to 0xDF are not lead bytes, so half-width katakana count as one byte and one column.
bool IsLeadByte(uint8_t c) { return (c >= 0x80 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

void SetPiece(SPRITEDRAW& s, int row, int x, int y)
{
    s = SPRITEDRAW{};
    s.x = x;
    s.y = y;
    s.rcSize = RECT{0, 0, kCell, kCell};
    s.pTexture = FormGetTex(row);
}

// Starting from an empty record also clears the DRAWFLAG_HIDE that FormBuild sets, so placing a
// button is what makes it show.
void SetButton(SPRITEDRAW& s, int row, int x, int y, int w, int h)
{
    s = SPRITEDRAW{};
    s.x = x;
    s.y = y;
    s.rcSize = RECT{0, 0, w, h};
    s.pTexture = FormGetTex(row);
}

void FreeWindow(FormWindow* w)
{
    if (w->pPieces) g_Memory.Free(w->pPieces, kFormTag);
    if (w->highlight.pVertex) g_Memory.Free(w->highlight.pVertex, kFormTag);
    delete[] w->pText;
    delete w;
}

// Frame, rectangles and an empty state; null when too small or out of memory.
FormWindow* FormBuild(int kind, int left, int top, int right, int bottom, uint32_t backColor)
{
    // Rounds up to whole pieces: a width of 100 gives 13 columns, 104 pixels, so outer can be up
    // to 7 pixels larger than asked for.
    const int cols = (right - left + 7) / kCell;
    const int rows = (bottom - top + 7) / kCell;
    if (cols < 3 || rows < 3) return nullptr;
    FormWindow* w = new (std::nothrow) FormWindow{};
    if (!w) return nullptr;
    w->nPieces = 2 * cols + 2 * rows - 4;
    w->pPieces = static_cast<SPRITEDRAW*>(g_Memory.Alloc(uint32_t(sizeof(SPRITEDRAW) * w->nPieces), kFormTag));
    w->highlight.pVertex = static_cast<PRIMVERTEX*>(g_Memory.AllocBack(4 * sizeof(PRIMVERTEX), kFormTag));
    if (!w->pPieces || !w->highlight.pVertex) {
        FreeWindow(w);
        return nullptr;
    }
    const int rightX = left + kCell * (cols - 1);
    const int bottomY = top + kCell * (rows - 1);
    int n = 0;
    for (int c = 0; c < cols; ++c)
        SetPiece(w->pPieces[n++], c == 0 ? 10 : c == cols - 1 ? 12 : 11, left + kCell * c, top);
    for (int r = 1; r < rows - 1; ++r) {
        SetPiece(w->pPieces[n++], 13, left, top + kCell * r);
        SetPiece(w->pPieces[n++], 14, rightX, top + kCell * r);
    }
    for (int c = 0; c < cols; ++c)
        SetPiece(w->pPieces[n++], c == 0 ? 15 : c == cols - 1 ? 17 : 16, left + kCell * c, bottomY);
    w->outer = RECT{left, top, left + kCell * cols, top + kCell * rows};
    w->inner = RECT{left + kCell, top + kCell, rightX, bottomY};
    w->nKind = kind;
    w->dwBackColor = backColor;
    w->nSelect = -1;
    w->highlight.kind = PRIM_QUADS;
    w->highlight.count = 4;
    w->highlight.flags = DRAWFLAG_HIDE;
    for (SPRITEDRAW& b : w->buttons) b.flags = DRAWFLAG_HIDE;
    return w;
}

// Cuts the button strip off the bottom of inner, so it has to run before FormStartText counts the
// lines. The spare width c is split 2 : 1 : 2 around two buttons: an inner width of 328 leaves
// 200, which makes gaps of 80, 40 and 80.
void FormSetButtons(FormWindow* w)
{
    const int n = w->nKind == FORMTYPE_BUTTONS ? 2 : 1;
    w->inner.bottom -= kButtonRoom;
    const int c = (w->inner.right - w->inner.left) - kButtonW * n;
    const int y = w->inner.bottom;
    if (n == 1) {
        SetButton(w->buttons[0], w->nKind == FORMTYPE_BUTTON1 ? FORMTEX_BUTTON_A : FORMTEX_BUTTON_B, w->inner.left + c / 2, y,
                  kButtonW, kButtonH);
        return;
    }
    SetButton(w->buttons[0], FORMTEX_BUTTON_A, w->inner.left + (c / 5) * 2, y, kButtonW, kButtonH);
    SetButton(w->buttons[1], FORMTEX_BUTTON_B, w->inner.left + (c / 5) * 3 + kButtonW, y, kButtonW, kButtonH);
}

void FormSetNextMark(FormWindow* w)
{
    w->inner.bottom -= kMarkRoom;
    SetButton(w->buttons[0], FORMTEX_NEXT_MARK, w->inner.right - 36, w->inner.bottom, kMarkW, kMarkH);
}

void StartRun(FormWindow* w, int x, int y, int colour)
{
    // Takes the next run without a test, so callers first make sure that nRuns is below
    // FORM_RUN_NUM.
    TEXTDRAW& r = w->runs[w->nRuns++];
    r = TEXTDRAW{};
    r.x = x;
    r.y = y;
    r.color = kTextColors[colour];
    r.fontSize = 0;
    r.fontType = 0;
}

// One page from the remaining text; the runs start in colour 0.
void FormLayoutPage(FormWindow* w)
{
    w->nRuns = 0;
    const char* p = w->pRemain;
    if (!p) return;
    int colour = 0;
    int x = w->inner.left, y = w->inner.top;
    // width counts half-width columns of the line and len the bytes of the current run; after a
    // colour change within a line they differ.
    int width = 0, line = 0, len = 0;
    StartRun(w, x, y, colour);
    bool ended = false;
    const auto newLine = [&] {
        x = w->inner.left;
        y += kLine;
        ++line;
        width = 0;
        len = 0;
        StartRun(w, x, y, colour);
    };
    while (*p && !ended) {
        const uint8_t c = uint8_t(*p);
        if (c == '$') {
            const char code = p[1];
            if (!code) {
                ++p;
                break;
            }
            if ((code == 'c' || code == 'C') && p[2] >= '0' && p[2] <= '9') {
                const int d = p[2] - '0';
                if (d != colour) {
                    // An empty run is recoloured instead of replaced, so codes in a row cost one
                    // run. With no run left the page ends before the code, and the next page
                    // begins by reading it.
                    if (len > 0) {
                        if (w->nRuns == FORM_RUN_NUM) {
                            ended = true;
                            break;
                        }
                        StartRun(w, x, y, d);
                        len = 0;
                    } else {
                        w->runs[w->nRuns - 1].color = kTextColors[d];
                    }
                    colour = d;
                }
                p += 3;
                continue;
            }
            if (code == 'n' || code == 'N') {
                p += 2;
                // On the last line, or with no run left, the break ends the page; the code is
                // already consumed, so the next page doesn't open with a blank line.
                if (line + 1 < w->nLinesPerPage && w->nRuns < FORM_RUN_NUM) {
                    newLine();
                } else {
                    ended = true;
                }
                continue;
            }
            if (code == 'p' || code == 'P') {
                p += 2;
                ended = true;
                continue;
            }
            // Any other code skips itself and the character after the "$".
            p += 2;
            // p now stands on the second byte if the skipped character is a two-byte one; left
            // there, it would be read as a character of its own.
            if (IsLeadByte(uint8_t(code)) && *p) ++p;
            continue;
        }
        // Control characters take no column, so a newline byte in the text breaks no line; $n
        // does.
        if (c < 0x20 || c >= 0xFD) {
            ++p;
            continue;
        }
        const bool wide = IsLeadByte(c);
        if (wide && !p[1]) {
            ++p;
            break;
        }
        const int cw = wide ? 2 : 1;
        // A wide character with a single column left moves down whole: at 15 characters a line, 29
        // + 2 exceeds 30. When the page is full p stays on it, and it opens the next page.
        if (width + cw > 2 * w->nCharsPerLine) {
            if (line + 1 >= w->nLinesPerPage || w->nRuns == FORM_RUN_NUM) {
                ended = true;
                break;
            }
            newLine();
        }
        TEXTDRAW& r = w->runs[w->nRuns - 1];
        if (len + cw < TEXTDRAW_TEXT_SIZE) {
            memcpy(r.text + len, p, size_t(cw));
            len += cw;
            r.text[len] = 0;
        }
        p += cw;
        width += cw;
        x += wide ? kFullWidth : kHalfWidth;
    }
    // A page that ended on its last character leaves nothing: the text is used up.
    w->pRemain = *p ? p : nullptr;
    // Drops a run opened at the end and left empty; empty runs of blank lines further up stay.
    if (w->nRuns > 0 && w->runs[w->nRuns - 1].text[0] == 0) --w->nRuns;
}

// Shrinks inner by the inset, so it may run once per window; nCharsPerLine above 0 tells
// FormSetText that it has. An inner width of 328 leaves 320 pixels, 16 full-width characters.
void FormStartText(FormWindow* w)
{
    w->inner.left += kTextInset;
    w->inner.top += kTextInset;
    w->inner.right -= kTextInset;
    w->inner.bottom -= kTextInset;
    w->nCharsPerLine = std::max(1, int(w->inner.right - w->inner.left) / kFullWidth);
    w->nLinesPerPage = std::max(1, int(w->inner.bottom - w->inner.top) / kLine);
    FormLayoutPage(w);
}

void CopyText(FormWindow* w, const char* text)
{
    // The old copy goes first, so text must not point into it. pRemain points into pText and is
    // reset with it.
    delete[] w->pText;
    w->pText = nullptr;
    w->pRemain = nullptr;
    if (!text) return;
    const size_t n = strlen(text);
    w->pText = new (std::nothrow) char[n + 1];
    if (!w->pText) return;
    memcpy(w->pText, text, n + 1);
    w->pRemain = w->pText;
}

void FormMenuStart(FormWindow* w)
{
    // Rows come from the window's height, not from the text, so a menu has to be sized to its
    // items.
    w->nItems = w->nLinesPerPage;
    const INPUTSTATE* in = InputDevGetState();
    w->nSelect = (in && in->bKeyMode) ? 0 : -1;
}

void SetHighlight(FormWindow* w)
{
    if (w->nSelect < 0) {
        w->highlight.flags = DRAWFLAG_HIDE;
        return;
    }
    const int top = w->inner.top + kLine * w->nSelect;
    PRIMVERTEX* v = w->highlight.pVertex;
    v[0] = {w->inner.left, top, kHighlight};
    v[1] = {w->inner.right, top, kHighlight};
    v[2] = {w->inner.right, top + kLine, kHighlight};
    v[3] = {w->inner.left, top + kLine, kHighlight};
    w->highlight.flags = 0;
}

void Unlink(FormWindow* w)
{
    if (w->pNext == w) {
        g_FormList = nullptr;
    } else {
        w->pPrev->pNext = w->pNext;
        w->pNext->pPrev = w->pPrev;
        if (g_FormList == w) g_FormList = w->pNext;
    }
    w->pNext = w->pPrev = nullptr;
}

int SendToOwner(FormWindow* w, int code, int row)
{
    int32_t answer = 0;
    // The row travels as the pointer's value, not as an address. answer stays 0 if nothing is
    // written to it.
    TaskSendMsg(w->wOwner, code, reinterpret_cast<void*>(intptr_t(row)), 0, &answer);
    return answer;
}

void FormMenuExec(FormWindow* w, const INPUTSTATE* in)
{
    if (w->nItems < 1) return;
    if (in->bKeyMode) {
        if (w->nSelect < 0) w->nSelect = 0;
        if (in->wPush & (INPUT_UP | INPUT_LEFT | INPUT_WHEELUP)) {
            w->nSelect = w->nSelect == 0 ? w->nItems - 1 : w->nSelect - 1;
        } else if (in->wPush & (INPUT_DOWN | INPUT_RIGHT | INPUT_WHEELDOWN)) {
            w->nSelect = w->nSelect >= w->nItems - 1 ? 0 : w->nSelect + 1;
        }
    } else if (in->nX >= w->inner.left && in->nX < w->inner.right && in->nY >= w->inner.top && in->nY < w->inner.bottom) {
        // inner can be a little taller than its rows: with 70 pixels there are 3, and a pointer 65
        // down gives 65 / 20 = 3, cut to row 2.
        w->nSelect = std::min((in->nY - w->inner.top) / kLine, w->nItems - 1);
    } else {
        w->nSelect = -1;
    }
    SetHighlight(w);
    int answer = 0;
    if ((in->wPush & INPUT_LCLICK) && w->nSelect >= 0) {
        answer = SendToOwner(w, FORM_MSG_CHOICE, w->nSelect);
    } else if (in->wPush & INPUT_RCLICK) {
        answer = SendToOwner(w, FORM_MSG_CHOICE, -1);
    } else {
        return;
    }
    // w is used after the message, so an owner that destroys the window itself while handling it
    // must not answer FORM_ANSWER_CLOSE.
    if (answer == FORM_ANSWER_CLOSE) FormDestroy(w);
}

void DrawOne(FormWindow* w, int row)
{
    // Row 602 gives bucket 3650: the backdrop goes there, frame, buttons and highlight into 3651,
    // text into 3652. Rows lie five buckets apart, so neighbouring windows don't mix. The records
    // are queued by pointer, so the window has to live until the flush.
    const int p = row * 5 + 640;
    DrawListPushRect(&w->outer, p, w->dwBackColor, 0);
    for (int i = 0; i < w->nPieces; ++i) {
        w->pPieces[i].priority = p + 1;
        DrawListPushSprite(&w->pPieces[i]);
    }
    for (SPRITEDRAW& b : w->buttons) {
        b.priority = p + 1;
        DrawListPushSprite(&b);
    }
    w->highlight.priority = p + 1;
    DrawListPushPrim(&w->highlight);
    for (int i = 0; i < w->nRuns; ++i) {
        w->runs[i].priority = p + 2;
        DrawListPushText(&w->runs[i]);
    }
}

void DestroyGuide()
{
    if (g_FormGuide) FreeWindow(g_FormGuide);
    g_FormGuide = nullptr;
}

}  // namespace

TASKNODE* CreateFormTask()
{
    TASKDESC desc;
    TaskInitDesc(&desc);
    strcpy(desc.name, "Form");
    desc.id = FORM_TASK_ID;
    desc.priority = FORM_TASK_PRIORITY;
    desc.init = FormTaskInit;
    desc.release = FormTaskRelease;
    desc.exec = FormExec;
    desc.draw = FormDraw;
    return TaskCreate(&desc);
}

int FormTaskInit(TASKDESC*)
{
    for (int i = 0; i < FORM_TEXTBL_NUM; ++i) g_FormTexTable[i] = TEXTBL{kFormTexEntries[i], nullptr, nullptr, 0};
    g_FormTexTable[FORM_TEXTBL_NUM] = TEXTBL{-1, nullptr, nullptr, 0};
    TexTblLoad(g_FormTexTable);
    return kTaskKeep;
}

int FormTaskRelease(TASKDESC*)
{
    while (g_FormList) FormDestroy(g_FormList);
    // The guide isn't in the ring, so the loop misses it. The textures go last because the
    // windows' sprites point to them.
    DestroyGuide();
    TexTblRelease(g_FormTexTable);
    return 0;
}

int FormExec(TASKDESC*)
{
    FormWindow* w = g_FormList;
    const INPUTSTATE* in = InputDevGetState();
    if (!w || !in) return kTaskKeep;
    if (w->nKind == FORMTYPE_MENU) {
        FormMenuExec(w, in);
    } else if (w->nKind == FORMTYPE_PAGE && (in->wPush & INPUT_LCLICK)) {
        if (w->pRemain) {
            FormLayoutPage(w);
        } else {
            FormClose(w, 1);
        }
    }
    return kTaskKeep;
}

int FormDraw(TASKDESC*)
{
    if (!g_FormList) return kTaskKeep;
    int row = kFirstRow;
    for (FormWindow* w = g_FormList->pPrev;; w = w->pPrev) {
        DrawOne(w, row++);
        if (w == g_FormList) break;
    }
    return kTaskKeep;
}

FormWindow* FormCreate(int kind, int left, int top, int right, int bottom, uint32_t backColor, const char* text,
                       uint16_t owner)
{
    FormWindow* w = FormBuild(kind, left, top, right, bottom, backColor);
    if (!w) return nullptr;
    if (g_FormList) {
        FormWindow* oldest = g_FormList->pPrev;
        w->pNext = g_FormList;
        w->pPrev = oldest;
        oldest->pNext = w;
        g_FormList->pPrev = w;
    } else {
        w->pNext = w->pPrev = w;
    }
    g_FormList = w;
    w->wOwner = owner;
    if (kind >= FORMTYPE_BUTTON1 && kind <= FORMTYPE_BUTTONS) FormSetButtons(w);
    if (kind == FORMTYPE_PAGE) FormSetNextMark(w);
    // FormMenuStart runs only here: a menu created without text has no items, and FormSetText
    // doesn't give it any.
    if (text) {
        CopyText(w, text);
        FormStartText(w);
        if (kind == FORMTYPE_MENU) FormMenuStart(w);
    }
    return w;
}

void FormSetText(FormWindow* w, const char* text)
{
    if (!w) return;
    const bool started = w->nCharsPerLine > 0;
    CopyText(w, text);
    if (started) {
        FormLayoutPage(w);
    } else {
        FormStartText(w);
    }
}

void FormClose(FormWindow* w, int ask)
{
    if (!w) return;
    if (ask && SendToOwner(w, FORM_MSG_CLOSE, 0) != FORM_ANSWER_CLOSE) return;
    FormDestroy(w);
}

void FormDestroy(FormWindow* w)
{
    if (!w) return;
    if (w->pNext) Unlink(w);
    FreeWindow(w);
}

// Compares addresses and reads the window only once it is found in the ring, so a pointer to a
// window already destroyed matches nothing, unless a newer window took its address.
void FormDestroyListed(FormWindow* window)
{
    if (FormWindow* f = g_FormList) do {
            if (f == window) {
                FormDestroy(f);
                return;
            }
            f = f->pNext;
        } while (f != g_FormList);
}

const char* FormGuideText(int number) { return number >= 1 && number <= FORM_GUIDE_NUM ? kGuideTexts[number] : nullptr; }

void FormSetGuide(int number) { FormSetGuide(FormGuideText(number)); }

void FormSetGuide(const char* text)
{
    DestroyGuide();
    if (!text || !*text) return;
    const int len = int(strlen(text));
    // Bytes become full-width characters, rounded up to an even number: 25 bytes give 13, then 14,
    // and a width of 14 * 20 + 24 = 304 starting at x 248. The 24 covers two 8-pixel frame sides
    // and two 4-pixel insets. The cap of 38 gives 784, within the 800 of the screen.
    int chars = (len + 1) / 2;
    chars = std::min(chars + (chars & 1), kGuideMaxChars);
    const int width = kFullWidth * chars + 24;
    const int x = (kScreenW - width) / 2;
    g_FormGuide = FormBuild(FORMTYPE_NOTICE, x, kGuideY, x + width, kGuideY + kGuideH, FORM_BACK_COLOR);
    if (!g_FormGuide) return;
    CopyText(g_FormGuide, text);
    FormStartText(g_FormGuide);
}

void FormSetGuideFmt(int format, const char* cardName)
{
    if (format < 0 || format > 3) return;
    char text[FORM_GUIDE_FMT_SIZE];
    snprintf(text, sizeof text, kGuideFormats[format], cardName ? cardName : "");
    // A cut may leave a lead byte without its second byte.
    size_t i = 0;
    // Scans from the start because a second byte can look like a lead byte; the last byte alone
    // doesn't tell.
    while (text[i]) {
        if (IsLeadByte(uint8_t(text[i]))) {
            if (!text[i + 1]) {
                text[i] = 0;
                break;
            }
            i += 2;
        } else {
            ++i;
        }
    }
    FormSetGuide(text);
}

void FormDrawGuide(int row)
{
    if (g_FormGuide) DrawOne(g_FormGuide, row);
}

CPackTexture* FormGetTex(int row)
{
    return row >= 0 && row < FORM_TEXTBL_NUM ? TexTblGetTex(g_FormTexTable, row) : nullptr;
}
