/*
 * Draws the form controls by filling sprite or text records and pushing them to the draw list.
 * Picture controls load late: the first ProcDraw fetches textures by name through GetTexArray and
 * shows nothing, and later calls place the records in the client rectangle and push them. Clear
 * gives the textures back to g_pTexMng and unbinds the records, so the next draw loads them again.
 * Labels and edits keep one text record per line, whose first entry also carries the style, and
 * share BcbDrawTextLines. Failures are logged and answered through DrawFailed or 0.
 */
#include "bcbDrawObj.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "drawText.h"
#include "log.h"
#include "pack.h"
#include "plat_clock.h"
#include "plat_ime.h"
#include "setting.h"
#include "texMng.h"
#include "texture.h"

namespace {

constexpr uint32_t kColourWhite = 0x00FFFFFF;

// The flag belongs to the caller, so each owner gets its line once, however often a draw repeats
// the condition. A long owner name is cut by snprintf at the buffer size.
void LogOnce(bool& done, const char* owner, const char* text)
{
    if (done) return;
    done = true;
    char line[400];
    snprintf(line, sizeof line, "[%s] %s\n", owner ? owner : "", text);
    AppLogWrite(line, 1);
}

void SetTexDepthByVram(uint64_t threshold)
{
    uint64_t total = 0, free = 0;
    if (TexGetVidMem(&total, &free) != TEX_S_OK) return;
    // Through the texture-list lock: a card picture loader may be building
    // a texture on its worker at this moment.
    const bool tex32 = free > threshold;
    TexSetDepth32(tex32 ? 1 : 0);
    DebugPrintf(tex32 ? "VRAM:%d use 32bit texture\n" : "VRAM:%d use 16bit texture\n", int(free));
}

// The longest prefix of whole characters of at most max bytes.
size_t WholePrefix(const char* text, size_t max)
{
    // Advances by whole characters, so a two-byte character is never split. With max 5 and three
    // two-byte characters, n goes 0, 2, 4 and stops, because 6 would exceed 5.
    size_t n = 0;
    while (text[n]) {
        const size_t len = size_t(StrControl::CharLen(text + n));
        if (n + len > max) break;
        n += len;
    }
    return n;
}

}  // namespace

// Clears the record and then sets alpha and scale to 1, since the zeros left by the clearing would
// mean a fully transparent sprite of no size.
SPRITEDRAW* BcbDrawInit(SPRITEDRAW* rec)
{
    *rec = SPRITEDRAW {};
    rec->priority = DRAWLIST_DEFAULT_PRIORITY;
    rec->alpha = 1.0f;
    rec->scale = 1.0f;
    return rec;
}

void BcbDrawSetRect(SPRITEDRAW* rec, const RECT* rc)
{
    // The position goes into x and y while rcSize always starts at 0, 0: a rectangle from (10, 20)
    // to (110, 70) gives x 10, y 20 and a size of 100 by 50.
    rec->x = rc->left;
    rec->y = rc->top;
    rec->rcSize = {0, 0, rc->right - rc->left, rc->bottom - rc->top};
}

// Covers a rectangle with copies of the template sprite at the texture's own size. Answers 0 only
// when the cover needs more than BCBDRAW_TILE_MAX tiles; the first ones, row by row, are made all
// the same.
int BcbDrawTileRect(SPRITEDRAW* tmpl, std::vector<SPRITEDRAW>& tiles, const RECT* rc)
{
    BcbDrawSetRect(tmpl, rc);
    uint32_t tw = 0, th = 0;
    if (tmpl->pTexture) tmpl->pTexture->GetSize(&tw, &th);
    const int w = int(tw), h = int(th);
    const int width = rc->right - rc->left, height = rc->bottom - rc->top;
    // Without a texture w and h are 0. The tile list is then emptied, which also keeps the
    // divisions below from dividing by zero, and the answer is still 1.
    if (w <= 0 || h <= 0 || width <= 0 || height <= 0) {
        tiles.clear();
        return 1;
    }
    // Rounds up, so a part of a tile at the edge counts as a whole one: a width of 100 with
    // 32-pixel tiles gives (100 + 31) / 32 = 4 columns.
    const int64_t columns = (width + w - 1) / w;
    const int64_t rows = (height + h - 1) / h;
    // Multiplied in 64 bits, since a large rectangle with tiny tiles could overflow an int.
    const int64_t wanted = columns * rows;
    const size_t count = size_t(std::min<int64_t>(wanted, BCBDRAW_TILE_MAX));
    tiles.resize(count, *tmpl);
    size_t k = 0;
    for (int64_t i = 0; i < rows && k < count; ++i) {
        int y = rc->top + int(i) * h;
        // The last row is pulled back to end at the bottom edge and overlaps the one before. With
        // a height of 100 and 32-pixel tiles the fourth row would start at 96 and is moved to 68.
        // Columns are treated the same way.
        if (y + h > rc->bottom) y = rc->bottom - h;
        for (int64_t j = 0; j < columns && k < count; ++j, ++k) {
            int x = rc->left + int(j) * w;
            if (x + w > rc->right) x = rc->right - w;
            // Copying the template anew brings its current texture, alpha, flags and priority into
            // every tile, so a change to the template alone reaches the screen at the next tiling.
            tiles[k] = *tmpl;
            const RECT cell {x, y, x + w, y + h};
            BcbDrawSetRect(&tiles[k], &cell);
        }
    }
    return wanted <= BCBDRAW_TILE_MAX;
}

// Keeps the flag and the value in step: below 1 the record is marked for blending, and from 1 up
// the flag is removed and the value held at 1. A negative value is refused and leaves the record
// unchanged.
int BcbDrawSetAlpah(SPRITEDRAW* rec, float alpha)
{
    if (alpha < 0.0f) {
        DebugPrintf("%s:%s\n", "BcbDrawSetAlpah", "alpha is out of range");
        return 0;
    }
    if (alpha < 1.0f) {
        rec->flags |= SPRFLAG_ALPHA;
        rec->alpha = alpha;
    } else {
        rec->flags &= ~SPRFLAG_ALPHA;
        rec->alpha = 1.0f;
    }
    return 1;
}

// Releases in order and stops at the first failure. Released entries are already null by then, so
// a later call passes over them and resumes at the one that failed.
int ClearTexArray(CPackTexture** tex, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!tex[i]) continue;
        if (!g_pTexMng || !g_pTexMng->ReleaseTexture(tex[i])) {
            DebugPrintf("%s:%s\n", "ClearTexArray", "!g_pTexMng->ReleaseTexture");
            return 0;
        }
        tex[i] = nullptr;
    }
    return 1;
}

int GetTexArray(CPackTexture** tex, int count, const char (*names)[CBCWIN_NAME_SIZE])
{
    try {
        for (int i = 0; i < count; ++i) {
            // An entry that is already loaded is kept, so calling again after a failure fetches
            // only what is still missing.
            if (tex[i]) continue;
            int pack = 0;
            const int ix = ResIxFind(names[i], &pack);
            if (0 > ix) {
                DebugPrintf("%s\n", names[i]);
                // The catch below turns this into an answer of 0. Entries fetched before the
                // failure stay in the array, and ClearTexArray gives them back.
                ORV_THROW("0 > ix");
            }
            tex[i] = g_pTexMng ? g_pTexMng->GetTexture(ix, pack) : nullptr;
            if (!tex[i]) ORV_THROW("!paTex[i]");
        }
        return 1;
    } catch (const char* e) {
        DebugPrintf("%s:%s\n", "GetTexArray", e);
        return 0;
    }
}

// 33554432 is 32 MiB and the 134217728 of the next function is 128 MiB. Free memory must exceed
// the limit for 32-bit textures.
void SetTexDepthByVram32M() { SetTexDepthByVram(33554432); }

void SetTexDepthByVram128M() { SetTexDepthByVram(134217728); }

// Places and pushes one record per line, using a both as font size and as line distance. Only the
// first line is indented. An empty line keeps its row but pushes nothing, and when every line is
// empty the records are not touched at all.
void BcbDrawTextLines(std::vector<TEXTDRAW>& recs, int x, int y, int a, int indent, double charWidth, bool frame,
                      uint32_t frameColor)
{
    bool any = false;
    for (const TEXTDRAW& r : recs) any = any || r.text[0];
    if (!any) return;
    for (size_t i = 0; i < recs.size(); ++i) {
        TEXTDRAW& r = recs[i];
        r.x = x + (i == 0 ? indent : 0);
        r.y = y + int(i) * a;
        // strlen counts bytes, so charWidth is the width of one byte and a two-byte character
        // takes two of them: 6 bytes at 8.0 give a box 48 wide. Callers that want no frame pass
        // 0.0.
        const int width = int(double(strlen(r.text)) * charWidth);
        if (frame && width > 0) {
            const RECT box {r.x, r.y, r.x + width, r.y + a};
            // The box is pushed ahead of the text and with the same priority.
            DrawListPushRect(&box, r.priority, frameColor, 0);
        }
        if (!r.text[0]) continue;
        r.fontSize = a;
        DrawListPushText(&r);
    }
}

// Wraps each line to a display width, measuring with the given font. With characters 16 wide and a
// dspWidth of 40, five characters become lines of 2, 2 and 1. A width below one font size is
// refused and leaves the lines as they were.
int SplitStrByDspWidth(StrControl& lines, int dspWidth, int fontType, int fontSize)
{
    if (dspWidth < fontSize) {
        DebugPrintf("%s:%s\n", "SplitStrByDspWidth", "dspWidth < fontSize");
        return 0;
    }
    StrControl out;
    std::string rest, prefix;
    for (int i = 0; i < lines.GetStringNum(); ++i) {
        rest = lines.GetLine(i);
        // Each pass moves at least one character from rest to out, so the loop ends even when a
        // single character is wider than dspWidth.
        while (GetStrDspWidthByFont(rest.c_str(), fontSize, fontType) > dspWidth) {
            // The longest prefix that fits, but never less than one character.
            size_t cut = size_t(StrControl::CharLen(rest.c_str()));
            for (size_t n = cut; n < rest.size();) {
                const size_t next = n + size_t(StrControl::CharLen(rest.c_str() + n));
                // The whole prefix is measured again each time instead of adding up the widths of
                // its characters.
                prefix.assign(rest, 0, next);
                if (GetStrDspWidthByFont(prefix.c_str(), fontSize, fontType) > dspWidth) break;
                cut = next;
                n = next;
            }
            out.Add(rest.substr(0, cut).c_str());
            rest.erase(0, cut);
        }
        out.Add(rest.c_str());
    }
    // The result was gathered in out because lines was still being read; only now is it replaced.
    lines.Clear();
    for (int i = 0; i < out.GetStringNum(); ++i) lines.Add(out.GetLine(i));
    return 1;
}

// ---------------------------------------------------------------- tiles

BCBTILES::BCBTILES() { BcbDrawInit(&tmpl); }

// pTexture is the pointer that Release gives back, while the template and the tiles hold borrowed
// copies of it. They are changed together, so no tile goes on drawing an earlier picture.
void BCBTILES::Bind(CPackTexture* tex)
{
    tmpl.pTexture = tex;
    for (SPRITEDRAW& t : tiles) t.pTexture = tex;
}

void BCBTILES::Tile(const RECT* rc, const char* owner)
{
    // Tiling is repeated at every draw, so the flag limits this message to one per tile set.
    if (!BcbDrawTileRect(&tmpl, tiles, rc)) LogOnce(bCapLogged, owner, "は 256 枚を超えるタイルを要します");
}

void BCBTILES::Push()
{
    for (SPRITEDRAW& t : tiles) DrawListPushSprite(&t);
}

int BCBTILES::Release()
{
    const int ok = ClearTexArray(&pTexture, 1);
    // Records already queued this frame are skipped by the flush.
    Bind(nullptr);
    // The records are unbound even when the release failed. pTexture is then still set, and the
    // panel's GetTexture binds it again without loading.
    return ok;
}

// ---------------------------------------------------------------- panel

CBcbGrPanelDraw::~CBcbGrPanelDraw() { Clear(); }

int CBcbGrPanelDraw::ProcSetWindowPos()
{
    RECT rc;
    if (!GetClientRect(&rc)) return 0;
    m_Tiles.Tile(&rc, GetFullName());
    return 1;
}

void CBcbGrPanelDraw::Clear()
{
    if (!m_Tiles.Release()) DebugPrintf("%s:%s\n", "CBcbGrPanelDraw::Clear", "release tex");
}

int CBcbGrPanelDraw::GetTexture()
{
    // A texture already held is used as it is, so changing the picture needs a Clear first.
    if (!m_Tiles.pTexture && !GetTexArray(&m_Tiles.pTexture, 1, &m_szNameGr)) return 0;
    m_Tiles.Bind(m_Tiles.pTexture);
    return 1;
}

// Goes through up to three states on successive calls: with nothing bound it loads, with the
// template bound to another texture than the one held it binds again, and otherwise it draws. The
// first two show nothing in that call.
int CBcbGrPanelDraw::ProcDraw()
{
    if (!m_Tiles.tmpl.pTexture) {
        if (!GetTexture()) return DrawFailed("!GetTexture");
        return 1;
    }
    if (m_Tiles.pTexture != m_Tiles.tmpl.pTexture) {
        m_Tiles.Bind(m_Tiles.pTexture);
        return 1;
    }
    RECT rc;
    if (!GetClientRect(&rc)) return DrawFailed("!GetClientRect");
    // Tiled again at each draw, so a moved or resized panel and a changed template are picked up
    // here.
    m_Tiles.Tile(&rc, GetFullName());
    // The callback sees the template after tiling. A non-zero answer means that it has taken over
    // the drawing, and the tiles are not pushed.
    if (m_pfnDrawCB && m_pfnDrawCB(this, &m_Tiles.tmpl)) return 1;
    m_Tiles.Push();
    return 1;
}

int CBcbGrPanelDraw::ChangeTexture(const char* name)
{
    // Equal length is refused too, because the strcpy below also needs room for the terminator.
    if (!name || strlen(name) >= size_t(CBCWIN_NAME_SIZE)) {
        DebugPrintf("%s:%s\n", "CBcbGrPanelDraw::ChangeTexture", "too long name");
        return 0;
    }
    if (strcmp(name, m_szNameGr) == 0) return 1;
    int pack = 0;
    // Looked up before anything is released, so an unknown name leaves the present picture in
    // place.
    if (0 > ResIxFind(name, &pack)) {
        DebugPrintf("%s:%s\n", "CBcbGrPanelDraw::ChangeTexture", "0 > ix");
        return 0;
    }
    // Without this, GetTexture would find the old texture still held and keep it under the new
    // name.
    Clear();
    strcpy(m_szNameGr, name);
    if (!GetTexture()) {
        DebugPrintf("%s:%s\n", "CBcbGrPanelDraw::ChangeTexture", "!GetTexture");
        return 0;
    }
    return 1;
}

void CBcbGrPanelDraw::SetAlpha(float alpha)
{
    // The template is set first and decides: if it refuses the value, the tiles stay unchanged as
    // well.
    if (!BcbDrawSetAlpah(&m_Tiles.tmpl, alpha)) return;
    for (SPRITEDRAW& t : m_Tiles.tiles) BcbDrawSetAlpah(&t, alpha);
}

float CBcbGrPanelDraw::GetAlpha() const
{
    return (m_Tiles.tmpl.flags & SPRFLAG_ALPHA) ? m_Tiles.tmpl.alpha : 1.0f;
}

void CBcbGrPanelDraw::SetZ(int priority)
{
    m_Tiles.tmpl.priority = priority;
    for (SPRITEDRAW& t : m_Tiles.tiles) t.priority = priority;
}

// ---------------------------------------------------------------- drag panel

CBcbGrDragPanelDraw::~CBcbGrDragPanelDraw() { Clear(); }

int CBcbGrDragPanelDraw::ProcSetWindowPos()
{
    RECT rc;
    if (!GetClientRect(&rc)) return 0;
    m_Tiles.Tile(&rc, GetFullName());
    return 1;
}

// The same load-then-draw cycle as the plain panel, but with no check for a changed texture and no
// draw callback.
int CBcbGrDragPanelDraw::ProcDraw()
{
    if (m_Tiles.tmpl.pTexture) {
        RECT rc;
        if (!GetClientRect(&rc)) return DrawFailed("!GetClientRect");
        m_Tiles.Tile(&rc, GetFullName());
        m_Tiles.Push();
        return 1;
    }
    if (!GetTexArray(&m_Tiles.pTexture, 1, &m_szNameGr)) return DrawFailed("!GetTexArray");
    m_Tiles.Bind(m_Tiles.pTexture);
    return 1;
}

void CBcbGrDragPanelDraw::Clear()
{
    if (!m_Tiles.Release()) DebugPrintf("%s:%s\n", "CBcbGrDragPanelDraw::Clear", "release tex");
}

// ---------------------------------------------------------------- button

CBcbGrSButtonDraw::CBcbGrSButtonDraw() { BcbDrawInit(&m_Draw); }

CBcbGrSButtonDraw::~CBcbGrSButtonDraw() { Clear(); }

int CBcbGrSButtonDraw::ProcSetWindowPos()
{
    RECT rc;
    if (!GetClientRect(&rc)) return 0;
    BcbDrawSetRect(&m_Draw, &rc);
    return 1;
}

int CBcbGrSButtonDraw::ProcDraw()
{
    if (m_Draw.pTexture) {
        // OnChangeCheck changes only the index; the picture for the new state is taken up here, at
        // the next draw.
        if (m_Draw.pTexture != m_pTexture[m_iGrIx]) {
            m_Draw.pTexture = m_pTexture[m_iGrIx];
            // The record is left without a texture, so the next call takes the loading branch
            // below instead of failing in the same place.
            if (!m_Draw.pTexture) return DrawFailed("m_Draw.pTexture is null");
        }
        RECT rc;
        if (!GetClientRect(&rc)) return DrawFailed("!GetClientRect");
        BcbDrawSetRect(&m_Draw, &rc);
        DrawListPushSprite(&m_Draw);
        return 1;
    }
    if (!m_pTexture[m_iGrIx]) {
        // Both pictures, whichever is missing.
        const bool normal = GetTexArray(&m_pTexture[0], 1, &m_szNormalGr);
        const bool active = GetTexArray(&m_pTexture[1], 1, &m_szActiveGr);
        // Tested only after both calls have run, so a missing normal picture does not keep the
        // active one from loading.
        if (!normal || !active) return DrawFailed("!GetTexArray");
    }
    m_Draw.pTexture = m_pTexture[m_iGrIx];
    return 1;
}

void CBcbGrSButtonDraw::Clear()
{
    if (!ClearTexArray(m_pTexture, 2)) DebugPrintf("%s:%s\n", "CBcbGrSButtonDraw::Clear", "release tex");
    m_Draw.pTexture = nullptr;
}

void CBcbGrSButtonDraw::OnChangeCheck(bool checked) { m_iGrIx = checked ? 1 : 0; }

int CBcbGrSButtonDraw::SetGrIx(int index)
{
    if (index < 0 || index > 1) {
        DebugPrintf("%s:%s\n", "CBcbGrSButtonDraw::SetGrIx", "out of range");
        return 0;
    }
    m_iGrIx = index;
    // Before the pictures are loaded only the index is kept, and ProcDraw binds the matching one
    // once it has them.
    if (m_pTexture[index]) m_Draw.pTexture = m_pTexture[index];
    return 1;
}

// ---------------------------------------------------------------- number display

CBcbGrNumDraw::CBcbGrNumDraw()
{
    for (SPRITEDRAW& d : m_Draw) BcbDrawInit(&d);
}

CBcbGrNumDraw::~CBcbGrNumDraw() { Clear(); }

// Binds one digit picture per position, from the last digit backwards. With three digits, 42 binds
// 2, then 4, then 0 and shows as 042. Before the pictures are loaded this binds nulls, which
// ProcDraw takes as the sign to load them.
int CBcbGrNumDraw::SetDspNum(int number)
{
    if (!CBcbGrNum::SetDspNum(number)) return 0;
    // All positions are cleared first, so those beyond the current digit count hold no old
    // picture.
    for (SPRITEDRAW& d : m_Draw) d.pTexture = nullptr;
    uint32_t n = uint32_t(number);
    for (int i = 0; i < m_iDigit; ++i) {
        m_Draw[m_iDigit - 1 - i].pTexture = m_pTexture[n % 10];
        n /= 10;
    }
    return 1;
}

int CBcbGrNumDraw::SetDigit(int count)
{
    if (!CBcbGrNum::SetDigit(count)) {
        DebugPrintf("%s:%s\n", "CBcbGrNumDraw::SetDigit", "up class");
        return 0;
    }
    // Binds the stored number again, since every digit moves when the count changes.
    return SetDspNum(m_iNum);
}

int CBcbGrNumDraw::ProcDraw()
{
    // No digits: nothing to draw, and nothing wrong.
    if (m_iDigit == 0) return 1;
    bool bound = true;
    for (int i = 0; i < m_iDigit; ++i) bound = bound && m_Draw[i].pTexture;
    if (!bound) {
        if (!GetTexArray(m_pTexture, 10, m_szDigitName)) return DrawFailed("!GetTexArray");
        // The digits were bound to nulls while the pictures were missing, so the number is set
        // once more now that they exist.
        SetDspNum(m_iNum);
        return 1;
    }
    RECT rc;
    if (!GetClientRect(&rc)) return DrawFailed("!GetClientRect");
    if (!m_pTexture[0]) return DrawFailed("!m_pTexture[0]");
    uint32_t w = 0, h = 0;
    // Digit 0 gives the step for all positions, so the ten pictures are expected to be equally
    // wide.
    m_pTexture[0]->GetSize(&w, &h);
    for (int p = 0; p < m_iDigit; ++p) {
        // Each cell is the client rectangle shifted by whole digits: from left 10 to right 40 with
        // a 20-pixel digit, the second cell runs from 30 to 60.
        const RECT cell {rc.left + p * int(w), rc.top, rc.right + p * int(w), rc.bottom};
        BcbDrawSetRect(&m_Draw[p], &cell);
        DrawListPushSprite(&m_Draw[p]);
    }
    return 1;
}

void CBcbGrNumDraw::Clear()
{
    if (!ClearTexArray(m_pTexture, 10)) DebugPrintf("%s:%s\n", "CBcbGrNumDraw::Clear", "release tex");
    for (SPRITEDRAW& d : m_Draw) d.pTexture = nullptr;
}

void CBcbGrNumDraw::SetZ(int priority)
{
    for (SPRITEDRAW& d : m_Draw) d.priority = priority;
}

// ---------------------------------------------------------------- animation

CBcbGrAnimDraw::CBcbGrAnimDraw() { BcbDrawInit(&m_Draw); }

CBcbGrAnimDraw::~CBcbGrAnimDraw() { Clear(); }

void CBcbGrAnimDraw::OnShow(bool shown)
{
    // Restarts the clock only on the change from hidden to shown. This relies on IsVisible still
    // giving the state before the change.
    if (shown && !IsVisible()) m_dwStartTick = PlatTickCount();
}

void CBcbGrAnimDraw::Clear()
{
    if (!ClearTexArray(m_pTexture, m_iGrCount)) DebugPrintf("%s:%s\n", "CBcbGrAnimDraw::Clear", "!ClearTexArray");
    m_Draw.pTexture = nullptr;
    m_bLoaded = false;
}

int CBcbGrAnimDraw::LoadTexture()
{
    int ok = 1;
    if (!m_bLoaded) {
        // Every frame that can be loaded is; a missing one draws nothing.
        for (int i = 0; i < m_iGrCount; ++i)
            if (!GetTexArray(&m_pTexture[i], 1, &m_szFrameName[i])) ok = 0;
        // Set even when a frame failed, so missing pictures are not looked up again at every draw.
        // The failure is reported once, by this call.
        m_bLoaded = true;
    }
    m_Draw.pTexture = m_pTexture[0];
    // Starting the clock after loading keeps the loading time from using up the first frames.
    if (IsVisible()) m_dwStartTick = PlatTickCount();
    return ok;
}

// Picks the frame for an elapsed time, repeating after all intervals and frame times together.
// Frame 0 stands during the intervals and the following frames then run. With one interval of 1000
// and three times of 100 the cycle is 1300: an elapsed 2450 leaves 1150, less 1000 is 150, which
// lies in the second run, so the answer is 1 + 1 = 2.
int CBcbGrAnimDraw::ChooseFrame(uint32_t elapsed) const
{
    uint64_t sumI = 0, sumA = 0;
    for (int32_t v : m_vInterval) sumI += uint32_t(v);
    for (int32_t v : m_vAnim) sumA += uint32_t(v);
    const uint64_t total = sumI + sumA;
    if (total == 0) return 0;
    uint64_t t = elapsed % total;
    // Finds the run that contains a time: with runs of 100, 100 and 100, 150 gives 1. A time past
    // the last run gives the number of runs, which the clamp at the end brings back into range.
    auto runIndex = [&](uint64_t at) {
        int f = 0;
        uint64_t run = 0;
        for (int32_t a : m_vAnim) {
            run += uint32_t(a);
            if (run > at) break;
            ++f;
        }
        return f;
    };
    int f = 0;
    if (m_vInterval.empty()) {
        f = runIndex(t);
    } else if (t > uint32_t(m_vInterval[0])) {
        t -= uint32_t(m_vInterval[0]);
        for (size_t j = 1; j < m_vInterval.size() && uint32_t(m_vInterval[j]) <= t; ++j) t -= uint32_t(m_vInterval[j]);
        // Time left over beyond the frame times belongs to an interval, so it shows frame 0. The 1
        // skips the frame already shown while waiting.
        f = t >= sumA ? 0 : 1 + runIndex(t);
    }
    const int last = int(m_vAnim.size()) - 1;
    // With no frame times last is -1, and the outer max still makes the answer 0.
    return std::max(0, std::min(f, last));
}

int CBcbGrAnimDraw::ProcDraw()
{
    // Unsigned subtraction keeps the difference right when the tick counter wraps past its
    // maximum.
    const uint32_t elapsed = PlatTickCount() - m_dwStartTick;
    if (!m_bLoaded) {
        if (!LoadTexture()) return DrawFailed("!GetTexArray");
        return 1;
    }
    uint64_t total = 0;
    for (int32_t v : m_vInterval) total += uint32_t(v);
    for (int32_t v : m_vAnim) total += uint32_t(v);
    if (total == 0) return DrawFailed("anim timing not set");
    // Sent at every draw once a full cycle has passed, until the clock is restarted, so the
    // receiver has to expect it more than once.
    if (elapsed > total) NotifyForm(BCBMSG_ANIM_END);
    const int f = ChooseFrame(elapsed);
    // A frame without picture shows nothing while the clock runs on.
    m_Draw.pTexture = f < m_iGrCount ? m_pTexture[f] : nullptr;
    if (!m_Draw.pTexture) return 1;
    RECT rc;
    if (!GetClientRect(&rc)) return DrawFailed("!GetClientRect");
    BcbDrawSetRect(&m_Draw, &rc);
    DrawListPushSprite(&m_Draw);
    return 1;
}

// ---------------------------------------------------------------- label

CBcbSimpleLabelDraw::CBcbSimpleLabelDraw()
{
    // The list never becomes empty: its first record carries priority, colour and font for lines
    // made later, and SetStr copies it for each of them.
    TEXTDRAW first {};
    first.priority = DRAWLIST_DEFAULT_PRIORITY;
    first.color = kColourWhite;
    first.fontSize = m_iFontSize;
    m_vDraw.push_back(first);
}

int CBcbSimpleLabelDraw::ProcDraw()
{
    RECT rc;
    if (!GetClientRect(&rc)) return DrawFailed("!GetClientRect");
    BcbDrawTextLines(m_vDraw, rc.left, rc.top, m_iFontSize, 0, 0.0, false, 0);
    return 1;
}

int CBcbSimpleLabelDraw::ConvGameText(const char* text, std::string& out)
{
    out.clear();
    for (const char* p = text; *p;) {
        // At the end of the text p[1] is the terminator, so looking ahead stays inside the string.
        // A '$' followed by anything else is copied as it stands; "ab$ncd" becomes two lines.
        if (p[0] == '$' && p[1] == 'n') {
            out += '\n';
            p += 2;
            continue;
        }
        const int len = StrControl::CharLen(p);
        out.append(p, size_t(len));
        p += len;
    }
    return 1;
}

int CBcbSimpleLabelDraw::SplitStrByWidth(StrControl& lines)
{
    return SplitStrByDspWidth(lines, GetWidth(), m_vDraw.front().fontType, m_iFontSize);
}

int CBcbSimpleLabelDraw::SetStr(const char* text)
{
    if (!text) return 0;
    if (!*text) {
        // One blank record is kept, so the style outlives an empty text.
        m_vDraw.resize(1);
        m_vDraw.front().text[0] = '\0';
        m_LastText.clear();
        return 1;
    }
    // Compares the text as given, before conversion. The same text is not wrapped again, even if
    // the width or the font size has changed in the meantime.
    if (m_LastText == text) return 1;
    std::string conv;
    ConvGameText(text, conv);
    StrControl lines;
    if (!lines.LoadFromMem(conv.c_str(), int(conv.size()), 1)) {
        DebugPrintf("%s:%s\n", "CBcbSimpleLabelDraw::SetStr", "!LoadFromMem");
        return 0;
    }
    if (lines.GetStringNum() == 0) {
        DebugPrintf("%s:%s\n", "CBcbSimpleLabelDraw::SetStr", "!m_StringNum");
        return 0;
    }
    // The answer is not needed: in a label narrower than one font size the lines stay whole and
    // are shown unwrapped.
    SplitStrByWidth(lines);
    // Taken by value, because assign overwrites the record it comes from.
    const TEXTDRAW tmpl = m_vDraw.front();
    m_vDraw.assign(size_t(lines.GetStringNum()), tmpl);
    for (int i = 0; i < lines.GetStringNum(); ++i) {
        const char* line = lines.GetLine(i);
        // A line longer than a record is cut at a whole character, leaving room for the
        // terminator.
        const size_t n = WholePrefix(line, TEXTDRAW_TEXT_SIZE - 1);
        memcpy(m_vDraw[size_t(i)].text, line, n);
        m_vDraw[size_t(i)].text[n] = '\0';
    }
    // Remembered only after success, so a text that failed can be set again.
    m_LastText = text;
    return 1;
}

void CBcbSimpleLabelDraw::SetColor(uint8_t red, uint8_t green, uint8_t blue)
{
    m_CRed = red;
    m_CGreen = green;
    m_CBlue = blue;
    // Red is the low byte: red 255, green 128 and blue 0 give 0x000080FF.
    const COLORREF c = COLORREF(red) | COLORREF(green) << 8 | COLORREF(blue) << 16;
    for (TEXTDRAW& r : m_vDraw) r.color = c;
}

void CBcbSimpleLabelDraw::SetFontType(int type)
{
    for (TEXTDRAW& r : m_vDraw) r.fontType = type;
}

void CBcbSimpleLabelDraw::SetFontSize(int size)
{
    CBcbSimpleLabel::SetFontSize(size);
    for (TEXTDRAW& r : m_vDraw) r.fontSize = size;
}

void CBcbSimpleLabelDraw::SetZ(int priority)
{
    for (TEXTDRAW& r : m_vDraw) r.priority = priority;
}

double CBcbSimpleLabelDraw::GetStrWidth(const char* text)
{
    if (m_vDraw.empty()) return 0;
    return GetStrDspWidthByFont(text, m_iFontSize, m_vDraw.front().fontType);
}

double CBcbSimpleLabelDraw::GetStrWidth()
{
    double widest = 0;
    for (const TEXTDRAW& r : m_vDraw) widest = std::max(widest, GetStrWidth(r.text));
    return widest;
}

// ---------------------------------------------------------------- scroll bar

CBcbScrollBarDraw::CBcbScrollBarDraw()
{
    for (SPRITEDRAW* d : {&m_DrawIncrease, &m_DrawDecrease, &m_DrawCur2, &m_DrawCur0}) BcbDrawInit(d);
}

CBcbScrollBarDraw::~CBcbScrollBarDraw() { Clear(); }

// The texture's size along the bar: width for a horizontal bar, height for any other kind, and 0
// without a texture.
int CBcbScrollBarDraw::AxisOfTexture(CPackTexture* tex) const
{
    uint32_t w = 0, h = 0;
    if (tex) tex->GetSize(&w, &h);
    return int(m_iKind == BCBBAR_KIND_HORIZONTAL ? w : h);
}

int CBcbScrollBarDraw::GetRepeatNum(CPackTexture* tex) const
{
    const int step = AxisOfTexture(tex);
    // The extra piece covers the remainder: a length of 100 with a 32-pixel picture gives 3 + 1 =
    // 4. The answer is 0 when the picture has no extent.
    return step > 0 ? AxisLength() / step + 1 : 0;
}

int CBcbScrollBarDraw::ProcDraw()
{
    // An empty list of middle pieces means that the bar is not set up; TextureSetting fills it and
    // Clear empties it.
    if (m_vCurMid.empty()) {
        if (!TextureSetting()) return DrawFailed("!TextureSetting");
        return 1;
    }
    if (!DrawTextures()) return DrawFailed("!DrawTextures");
    return 1;
}

// Loads the pictures, takes button and cursor sizes from them and makes the records for the
// repeated pieces. Roles without a name are left out, but the middle cursor piece is required. If
// this fails on the first set-up m_vCurMid stays empty, so the next draw tries again and loads
// only what is missing.
int CBcbScrollBarDraw::TextureSetting()
{
    try {
        for (int role = 0; role < BCBBAR_GR_NUM; ++role) {
            if (!m_szGr[role][0]) continue;
            // The picture's name is thrown as the message, so the log tells which one failed.
            if (!GetTexArray(&m_pTex[role], 1, &m_szGr[role])) ORV_THROW(m_szGr[role]);
        }
        auto sizeOf = [&](int role) {
            uint32_t w = 0, h = 0;
            if (m_pTex[role]) m_pTex[role]->GetSize(&w, &h);
            return SIZE {int32_t(w), int32_t(h)};
        };
        if (m_pTex[BCBBAR_GR_DECREASE]) SetDecreaseRect(sizeOf(BCBBAR_GR_DECREASE).cx, sizeOf(BCBBAR_GR_DECREASE).cy);
        if (m_pTex[BCBBAR_GR_INCREASE]) SetIncreaseRect(sizeOf(BCBBAR_GR_INCREASE).cx, sizeOf(BCBBAR_GR_INCREASE).cy);
        m_sizeCur0 = sizeOf(BCBBAR_GR_CURSOR0);
        m_sizeCur2 = sizeOf(BCBBAR_GR_CURSOR2);
        if (!m_pTex[BCBBAR_GR_CURSOR1]) ORV_THROW("m_pTexCurMid");
        m_sizeCurMid = sizeOf(BCBBAR_GR_CURSOR1);
        const int mid = GetRepeatNum(m_pTex[BCBBAR_GR_CURSOR1]);
        if (mid == 0) ORV_THROW("m_pTexCurMid repeat num is 0");
        SPRITEDRAW rec;
        BcbDrawInit(&rec);
        rec.pTexture = m_pTex[BCBBAR_GR_CURSOR1];
        m_vCurMid.assign(size_t(mid), rec);
        m_vRail.clear();
        if (m_pTex[BCBBAR_GR_BACK]) {
            rec.pTexture = m_pTex[BCBBAR_GR_BACK];
            m_vRail.assign(size_t(GetRepeatNum(m_pTex[BCBBAR_GR_BACK])), rec);
        }
        m_DrawDecrease.pTexture = m_pTex[BCBBAR_GR_DECREASE];
        m_DrawIncrease.pTexture = m_pTex[BCBBAR_GR_INCREASE];
        m_DrawCur0.pTexture = m_pTex[BCBBAR_GR_CURSOR0];
        m_DrawCur2.pTexture = m_pTex[BCBBAR_GR_CURSOR2];
        return 1;
    } catch (const char* e) {
        DebugPrintf("%s:%s\n", "CBcbScrollBarDraw::TextureSetting", e);
        return 0;
    }
}

int CBcbScrollBarDraw::DrawTextures()
{
    try {
        RECT r;
        if (!GetClientRect(&r)) ORV_THROW("!GetClientRect");
        if (m_iKind != BCBBAR_KIND_HORIZONTAL && m_iKind != BCBBAR_KIND_VERTICAL) {
            DebugPrintf("m_iKind:%d\n", m_iKind);
            ORV_THROW("unknown kind");
        }
        const bool horizontal = m_iKind == BCBBAR_KIND_HORIZONTAL;
        const int length = AxisLength();
        // (along, across) to a record's place on the screen.
        auto place = [&](SPRITEDRAW& rec, int along, int across) {
            rec.x = horizontal ? along : across;
            rec.y = horizontal ? across : along;
        };
        // start is the bar's beginning along its direction and side its fixed coordinate across
        // it; with place they let one piece of code draw both kinds.
        const int start = horizontal ? r.left : r.top;
        const int side = horizontal ? r.top : r.left;

        if (CPackTexture* rail = m_pTex[BCBBAR_GR_BACK]) {
            const int step = AxisOfTexture(rail);
            // A bar that grew since its records were made gets more of them.
            const size_t need = size_t(GetRepeatNum(rail));
            if (m_vRail.size() < need) {
                SPRITEDRAW rec;
                BcbDrawInit(&rec);
                m_vRail.resize(need, rec);
            }
            for (size_t i = 0; i < m_vRail.size() && step > 0; ++i) {
                SPRITEDRAW& rec = m_vRail[i];
                rec.pTexture = rail;
                // Whole pieces run from the start, and a remainder is covered by one more piece
                // pulled back to the end. A length of 100 with step 32 gives pieces at 0, 32, 64
                // and 68; a length of 96 is filled exactly by three, and nothing is added.
                if (int64_t(i + 1) * step <= length) {
                    place(rec, start + int(i) * step, side);
                    DrawListPushSprite(&rec);
                    continue;
                }
                if (int64_t(i) * step != length) {
                    place(rec, start + length - step, side);
                    DrawListPushSprite(&rec);
                }
                break;
            }
        }
        if (m_DrawIncrease.pTexture) {
            uint32_t w = 0, h = 0;
            m_DrawIncrease.pTexture->GetSize(&w, &h);
            // The increase button is aligned by its own size to the bottom right corner, the
            // decrease button below to the top left one. For either kind of bar that puts them at
            // the two ends.
            m_DrawIncrease.x = r.right - int(w);
            m_DrawIncrease.y = r.bottom - int(h);
            DrawListPushSprite(&m_DrawIncrease);
        }
        if (m_DrawDecrease.pTexture) {
            m_DrawDecrease.x = r.left;
            m_DrawDecrease.y = r.top;
            DrawListPushSprite(&m_DrawDecrease);
        }

        RECT cursor;
        if (!GetCursorRect(&cursor)) ORV_THROW("");
        // The cursor rectangle counts from the beginning of the bar, so the bar's place on the
        // screen is added.
        const int cursorStart = start + (horizontal ? cursor.left : cursor.top);
        const int cursorEnd = start + (horizontal ? cursor.right : cursor.bottom);
        int running = cursorStart;
        if (m_DrawCur0.pTexture) {
            place(m_DrawCur0, running, side);
            DrawListPushSprite(&m_DrawCur0);
            running += AxisOf(m_sizeCur0);
        }
        // The far end piece normally finishes at the cursor's end. In a cursor too short for both
        // ends it is held back, so that it does not start before the near piece is over.
        const int farPos = std::max(cursorEnd - AxisOf(m_sizeCur2), running);
        const int midLength = (cursorEnd - cursorStart) - AxisOf(m_sizeCur0) - AxisOf(m_sizeCur2);
        const int step = AxisOf(m_sizeCurMid);
        if (midLength > 0 && step > 0) {
            const size_t need = size_t(GetRepeatNum(m_pTex[BCBBAR_GR_CURSOR1]));
            if (m_vCurMid.size() < need) {
                const SPRITEDRAW rec = m_vCurMid.front();
                m_vCurMid.resize(need, rec);
            }
            for (size_t i = 0; int64_t(i) * step < midLength && i < m_vCurMid.size(); ++i) {
                place(m_vCurMid[i], running, side);
                DrawListPushSprite(&m_vCurMid[i]);
                // If the next piece would not fit whole, it is set flush against the far end piece
                // and overlaps its predecessor. With midLength 50, step 20, a start at 10 and
                // farPos 60, the pieces stand at 10, 30 and 40.
                if (int64_t(i + 2) * step > midLength)
                    running = farPos - step;
                else
                    running += step;
            }
        }
        if (m_DrawCur2.pTexture) {
            place(m_DrawCur2, farPos, side);
            DrawListPushSprite(&m_DrawCur2);
        }
        return 1;
    } catch (const char* e) {
        DebugPrintf("%s:%s\n", "CBcbScrollBarDraw::DrawTextures", e);
        return 0;
    }
}

void CBcbScrollBarDraw::Clear()
{
    // Indexed by role, so the order must follow the BCBBAR_GR_ values; the text names the picture
    // whose release failed.
    static const char* const kRoles[BCBBAR_GR_NUM] = {
        "レール部分のテクスチャ\n",         "減少ボタンのテクスチャ\n",         "増加ボタンのテクスチャ\n",
        "カーソル減少方向のテクスチャ\n", "カーソル繰り返し部分のテクスチャ\n", "カーソル増加方向のテクスチャ\n"};
    for (int role = 0; role < BCBBAR_GR_NUM; ++role) {
        // Each role is released by a call of its own, so a failure in one does not keep the others
        // loaded.
        if (ClearTexArray(&m_pTex[role], 1)) continue;
        DebugPrintf("%s", kRoles[role]);
        DebugPrintf("%s:%s\n", "CBcbScrollBarDraw::Clear", "release tex");
    }
    for (SPRITEDRAW* d : {&m_DrawIncrease, &m_DrawDecrease, &m_DrawCur2, &m_DrawCur0}) d->pTexture = nullptr;
    // The next draw sets the pictures up again instead of drawing released ones.
    m_vRail.clear();
    m_vCurMid.clear();
}

// ---------------------------------------------------------------- text edit

namespace {

// These are COLORREF values with red in the low byte, as SetColor packs them: the caret is cyan,
// the composition green and the clause being converted red.
constexpr uint32_t kColourCaret = 0x00FFFF00;
constexpr uint32_t kColourComposition = 0x0000FF00;
constexpr uint32_t kColourClause = 0x000000FF;
// The clause repeats part of the composition's text in the same place, so the two get separate
// priorities.
constexpr int kEditPriorityComposition = 692;
constexpr int kEditPriorityClause = 693;

TEXTDRAW EditRecord(int priority, uint32_t colour, int fontSize)
{
    TEXTDRAW r {};
    r.priority = priority;
    r.color = colour;
    r.fontSize = fontSize;
    return r;
}

void SetRecordText(TEXTDRAW& r, const char* text, size_t n)
{
    // Cuts by bytes and leaves room for the terminator; text itself need not end at n.
    n = std::min(n, size_t(TEXTDRAW_TEXT_SIZE - 1));
    memcpy(r.text, text, n);
    r.text[n] = '\0';
}

}  // namespace

CBcbGrEditDraw::CBcbGrEditDraw()
    : m_vLine {EditRecord(DRAWLIST_DEFAULT_PRIORITY, kColourWhite, m_iFontSize)},
      m_Caret {EditRecord(DRAWLIST_DEFAULT_PRIORITY, kColourCaret, m_iFontSize)},
      m_vComp {EditRecord(kEditPriorityComposition, kColourComposition, m_iFontSize)},
      m_vClause {EditRecord(kEditPriorityClause, kColourClause, m_iFontSize)}
{
    // The three lists start with one record each, which SetLineNum copies when it adds rows. The
    // caret is a text record too, drawn as a bar character.
    SetRecordText(m_Caret, "|", 1);
}

int CBcbGrEditDraw::GetStrWidthAndHeight(int* chars, int* rows)
{
    RECT rc;
    if (!GetClientRect(&rc)) {
        DebugPrintf("%s:%s\n", "CBcbGrEditDraw::GetStrWidthAndHeight", "!GetClientRect");
        return 0;
    }
    // A byte is taken to be half a font size wide: a client area of 160 by 48 with size 16 holds
    // 20 characters in 3 rows. The limits of 1 prevent a division by zero and an empty view.
    const int half = std::max(1, m_iFontSize / 2);
    *chars = std::max(1, (rc.right - rc.left) / half);
    *rows = std::max(1, (rc.bottom - rc.top) / std::max(1, m_iFontSize));
    return 1;
}

int CBcbGrEditDraw::ProcSetWindowPos()
{
    try {
        int chars = 0, rows = 0;
        if (!GetStrWidthAndHeight(&chars, &rows)) ORV_THROW("!GetStrWidthAndHeight");
        // The input method stays as it is: closing it would drop the
        // composition being typed.
        m_iTop = std::max(0, m_iCursorY - rows);
        m_iBottom = m_iTop + rows;
        m_iLeft = std::max(0, m_iCursorX - chars);
        m_iRight = m_iLeft + chars;
        // Sizes the record lists before the text is put into them.
        SetLineNum(rows);
        // SetLineNum refreshes the text only for a count it accepts, so it is done here for the
        // others as well.
        if (!InvalidateDraw()) ORV_THROW("!InvalidateDraw");
        return 1;
    } catch (const char* e) {
        DebugPrintf("%s:%s\n", "CBcbGrEditDraw::ProcSetWindowPos", e);
        return 0;
    }
}

// Keeps an edit line short enough to fit one text record with its terminator.
void CBcbGrEditDraw::ClampLineLength(int& length) { length = std::min(length, TEXTDRAW_TEXT_SIZE - 1); }

int CBcbGrEditDraw::SetLineNum(int count)
{
    // A count out of range is ignored yet answered as success, so the lists never become empty and
    // front() stays valid.
    if (count < 1 || count > GREDIT_LINE_NUM_MAX) return 1;
    const int ok = CBcbGrEdit::SetLineNum(count);
    // Added rows copy the first record, and with it colour, priority and font.
    for (std::vector<TEXTDRAW>* list : {&m_vLine, &m_vComp, &m_vClause}) list->resize(size_t(count), list->front());
    if (ok) InvalidateDraw();
    return ok;
}

void CBcbGrEditDraw::SetFontType(int type)
{
    for (TEXTDRAW& r : m_vLine) r.fontType = type;
}

void CBcbGrEditDraw::SetColor(uint8_t red, uint8_t green, uint8_t blue)
{
    const COLORREF c = COLORREF(red) | COLORREF(green) << 8 | COLORREF(blue) << 16;
    for (TEXTDRAW& r : m_vLine) r.color = c;
}

// Fills the line records from the part of the text that starts at m_iTop and m_iLeft. It has to
// run after the text, the view or the number of rows changes, because ProcDraw pushes the records
// as they are.
int CBcbGrEditDraw::InvalidateDraw()
{
    int chars = 0, rows = 0;
    if (!GetStrWidthAndHeight(&chars, &rows)) {
        DebugPrintf("%s:%s\n", "CBcbGrEditDraw::InvalidateDraw", "!GetStrWidthAndHeight");
        return 0;
    }
    chars = std::min(chars, TEXTDRAW_TEXT_SIZE - 1);
    std::vector<char> part(size_t(chars) + 1);
    for (size_t i = 0; i < m_vLine.size(); ++i) {
        TEXTDRAW& r = m_vLine[i];
        // Cleared before the tests below, so a row without a line shows nothing instead of its
        // earlier text.
        r.text[0] = '\0';
        const char* line = int(i) < rows ? m_strCOrder.GetLine(m_iTop + int(i)) : nullptr;
        if (!line || int(strlen(line)) < m_iLeft) continue;
        if (!StrControl::Mid(line, part.data(), m_iLeft, chars, true)) continue;
        size_t n = strlen(part.data());
        // Removes the line break, "\n" first and then "\r", so "abc\r\n" is drawn as "abc".
        if (n && part[n - 1] == '\n') --n;
        if (n && part[n - 1] == '\r') --n;
        SetRecordText(r, part.data(), n);
    }
    return 1;
}

int CBcbGrEditDraw::SplitComposition(const CBcbDesktop* desktop, StrControl& chunks) const
{
    chunks.Clear();
    // The cursor column is passed so that the first chunk takes only the rest of the cursor's
    // line. Both composition passes split here, so their chunks agree.
    return SplitStrByLineLength(desktop->GetCompositionText().c_str(), chunks, m_iCursorX);
}

int CBcbGrEditDraw::ProcDrawComposition(int left, int top, const CBcbDesktop* desktop, double charWidth)
{
    try {
        StrControl chunks;
        if (!SplitComposition(desktop, chunks)) ORV_THROW("!SplitStrByLineLength");
        for (size_t i = 0; i < m_vComp.size(); ++i) {
            // Records beyond the last chunk get an empty text, which removes what a longer
            // composition left there.
            const char* chunk = int(i) < chunks.GetStringNum() ? chunks.GetLine(int(i)) : "";
            if (strlen(chunk) > size_t(TEXTDRAW_TEXT_SIZE - 1)) ORV_THROW("too long");
            SetRecordText(m_vComp[i], chunk, strlen(chunk));
        }
        // The first chunk starts at the cursor column and later ones at the left edge, one row
        // further down each.
        BcbDrawTextLines(m_vComp, left, top + m_iCursorY * m_iFontSize, m_iFontSize, int(m_iCursorX * charWidth),
                         charWidth, true, 0xFFFFFFFF);
        return 1;
    } catch (const char* e) {
        DebugPrintf("%s:%s\n", "CBcbGrEditDraw::ProcDrawComposition", e);
        return 0;
    }
}

// Draws the clause being converted over the composition. The clause's start and length are byte
// counts within the whole composition and are turned into a chunk p and an offset s. With chunks
// of 6 and 10 bytes, a start of 8 gives p 1 and s 2.
int CBcbGrEditDraw::ProcDrawCompSel(int left, int top, const CBcbDesktop* desktop, double charWidth)
{
    try {
        StrControl chunks;
        if (!SplitComposition(desktop, chunks)) ORV_THROW("!SplitStrByLineLength");
        const int count = chunks.GetStringNum();
        int s = desktop->GetTargetClauseStart();
        int p = 0;
        while (p < count && s >= int(strlen(chunks.GetLine(p)))) s -= int(strlen(chunks.GetLine(p++)));
        int n = desktop->GetTargetClauseLength();
        for (TEXTDRAW& r : m_vClause) r.text[0] = '\0';
        // A clause may run on into later chunks. With chunks of 6 and 10 bytes, start 4 and length
        // 5, the first record takes 2 bytes and the next one the remaining 3.
        for (int r = 0; p + r < count && r < int(m_vClause.size()) && n >= 1; ++r) {
            const char* chunk = chunks.GetLine(p + r);
            const int from = r == 0 ? s : 0;
            const int rest = int(strlen(chunk)) - from;
            SetRecordText(m_vClause[size_t(r)], chunk + from, size_t(std::min(n, rest)));
            n -= rest;
        }
        // The cursor's indent applies only to the first chunk, since later ones begin at the left
        // edge.
        const int indent = int(s * charWidth) + (p == 0 ? int(m_iCursorX * charWidth) : 0);
        BcbDrawTextLines(m_vClause, left, top + (m_iCursorY + p) * m_iFontSize, m_iFontSize, indent, charWidth, false,
                         0);
        return 1;
    } catch (const char* e) {
        DebugPrintf("%s:%s\n", "CBcbGrEditDraw::ProcDrawCompSel", e);
        return 0;
    }
}

int CBcbGrEditDraw::ProcDraw()
{
    RECT rc;
    if (!GetClientRect(&rc)) return DrawFailed("!GetClientRect");
    BcbDrawTextLines(m_vLine, rc.left, rc.top, m_iFontSize, 0, 0.0, false, 0);
    CBcbDesktop* desktop = GetDesktop();
    if (!desktop) return DrawFailed("!pDesktop");
    // Caret and composition belong to the control with the focus; any other edit is finished once
    // its lines are pushed.
    if (desktop->GetFocusObj() != this) return 1;
    const char* line = m_strCOrder.GetLine(m_iCursorY);
    int width = 0;
    if (line && m_iCursorX > 0) {
        // The column is limited to the line's length, so a cursor beyond the end puts the caret
        // behind the last character.
        const std::string head(line, std::min(strlen(line), size_t(m_iCursorX)));
        width = std::max(0, GetStrDspWidthByFont(head.c_str(), m_iFontSize, m_vLine.front().fontType));
    }
    m_Caret.x = rc.left + width - m_iFontSize / 4;
    m_Caret.y = rc.top + m_iCursorY * m_iFontSize;
    m_Caret.fontSize = m_iFontSize;
    DrawListPushText(&m_Caret);
    // The input method's own candidates open just below the caret.
    PlatImeSetCandidateRect(rc.left + width, m_Caret.y, std::max(1, int(rc.right) - (rc.left + width)), m_iFontSize);
    if (desktop->GetCompositionText().empty()) return 1;
    const double charWidth = GetFontFWidth(m_iFontSize, 0);
    if (!ProcDrawComposition(rc.left, rc.top, desktop, charWidth)) return DrawFailed("!ProcDrawComposition");
    // A negative start means that no clause is being converted, and only the composition is drawn.
    if (desktop->GetTargetClauseStart() >= 0 && !ProcDrawCompSel(rc.left, rc.top, desktop, charWidth))
        return DrawFailed("!ProcDrawCompSel");
    return 1;
}
