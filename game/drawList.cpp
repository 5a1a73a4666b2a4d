/*
 * Queues a frame's drawing as commands in a fixed pool, linked into one list per priority bucket,
 * and later plays the lists back. DrawListClear starts the frame, the push functions append,
 * CFade::Exec adds its own rectangles after the draw pass, and DrawListFlush draws and empties the
 * buckets. Rectangles made here are heap blocks that the flush frees, so a frame with queued
 * rectangles has to be flushed, if need be with discard, before the next DrawListClear drops the
 * lists.
 */
#include "drawList.h"

#include <algorithm>

#include "drawText.h"
#include "log.h"
#include "memory.h"
#include "plat_display.h"
#include "texture.h"

CFade g_Fade;

namespace {

// The fade's veil and quad go into two commands of their own, so a frame
// whose draw pass filled the list still fades.
constexpr int kFadeCmdNum = 2;

DRAWCMD* g_pBucketHead[DRAWLIST_BUCKET_NUM];
DRAWCMD* g_pBucketTail[DRAWLIST_BUCKET_NUM];
// The lists point into this array, so it has a fixed size. Slots 0 to 1023 serve DrawListPush and
// slots 1024 and 1025 the fade.
DRAWCMD g_CmdPool[DRAWLIST_CMD_NUM + kFadeCmdNum];
// Counts the pool slots handed out; a flush leaves it as it is and DrawListClear sets it back to
// 0.
int g_nCmdCount = 0;
int g_nFadeCmdCount = 0;
uint32_t g_nFrame = 0;

const char kPrimTag[] = "PRIM";

void (*g_pFlushHook)() = nullptr;
int g_bDiscardAll = 0;

int ClampBucket(int priority) { return std::clamp(priority, 0, DRAWLIST_BUCKET_NUM - 1); }

// Appends at the bucket's tail in constant time, which keeps the order of queueing. An
// out-of-range bucket is clamped, so 5000 lands in 4339 and -3 in 0.
int PushCmd(DRAWCMD* cmd, int kind, int bucket, void* record)
{
    cmd->kind = kind;
    cmd->pRecord = record;
    cmd->pNext = nullptr;
    bucket = ClampBucket(bucket);
    if (g_pBucketTail[bucket]) {
        g_pBucketTail[bucket]->pNext = cmd;
    } else {
        g_pBucketHead[bucket] = cmd;
    }
    g_pBucketTail[bucket] = cmd;
    return 1;
}

void FreePrim(PRIMDRAW* prim)
{
    g_Memory.Free(prim->pVertex, kPrimTag);
    g_Memory.Free(prim, kPrimTag);
}

PRIMDRAW* MakeRect(const RECT* rect, int priority, uint32_t argb, uint32_t extraFlags)
{
    PRIMDRAW* prim = static_cast<PRIMDRAW*>(g_Memory.AllocBack(sizeof(PRIMDRAW), kPrimTag));
    if (!prim) return nullptr;
    PRIMVERTEX* v = static_cast<PRIMVERTEX*>(g_Memory.AllocBack(4 * sizeof(PRIMVERTEX), kPrimTag));
    if (!v) {
        g_Memory.Free(prim, kPrimTag);
        return nullptr;
    }
    // The corners run round the rectangle, as the two triangles that DrawPrim cuts from a quad
    // expect.
    v[0] = {rect->left, rect->top, argb};
    v[1] = {rect->right, rect->top, argb};
    v[2] = {rect->right, rect->bottom, argb};
    v[3] = {rect->left, rect->bottom, argb};
    *prim = PRIMDRAW{PRIM_QUADS, v, priority, 4, extraFlags | PRIMFLAG_FREE};
    return prim;
}

void PushFadeRect(const RECT& rect, int priority, uint32_t argb)
{
    if (g_nFadeCmdCount >= kFadeCmdNum) return;
    PRIMDRAW* prim = MakeRect(&rect, priority, argb, 0);
    if (!prim) return;
    PushCmd(&g_CmdPool[DRAWLIST_CMD_NUM + g_nFadeCmdCount++], DRAWCMD_PRIM, priority, prim);
}

// A primitive's colour is modulated by itself: every channel ends up squared.
uint32_t SquareColor(uint32_t argb)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t c = argb >> shift & 0xFF;
        // The 127 rounds the division: 0x80 gives (16384 + 127) / 255 = 64, and 255 stays 255.
        // Alpha is squared too, so the default veil colour 0x80808080 is drawn as 0x40404040.
        out |= ((c * c + 127) / 255) << shift;
    }
    return out;
}

void DrawTextCmd(TEXTDRAW* text)
{
    // The lookup runs at flush time and marks the cache entry as used, so a discarded frame marks
    // none of its texts.
    CTexture* tex = GetDrawTextTexture(text);
    if (!tex) return;
    SPRITEDRAW sprite = {};
    sprite.x = text->x;
    sprite.y = text->y;
    tex->Draw(&sprite);
}

}  // namespace

void DrawListClear()
{
    ++g_nFrame;
    g_nCmdCount = 0;
    g_nFadeCmdCount = 0;
    std::fill(std::begin(g_pBucketHead), std::end(g_pBucketHead), nullptr);
    std::fill(std::begin(g_pBucketTail), std::end(g_pBucketTail), nullptr);
    PlatDisplayClear(0);
}

int DrawListPush(int kind, int bucket, void* record)
{
    if (g_nCmdCount >= DRAWLIST_CMD_NUM) return 0;
    return PushCmd(&g_CmdPool[g_nCmdCount++], kind, bucket, record);
}

void DrawListPushSprite(SPRITEDRAW* sprite)
{
    if (!sprite || !sprite->pTexture || (sprite->flags & DRAWFLAG_HIDE)) return;
    DrawListPush(DRAWCMD_SPRITE, sprite->priority, sprite);
}

void DrawListPushText(TEXTDRAW* text)
{
    if (!text || (text->flags & DRAWFLAG_HIDE)) return;
    DrawListPush(DRAWCMD_TEXT, text->priority, text);
}

void DrawListPushPrim(PRIMDRAW* prim)
{
    if (!prim || (prim->flags & DRAWFLAG_HIDE)) return;
    DrawListPush(DRAWCMD_PRIM, prim->priority, prim);
}

void DrawListPushRect(const RECT* rect, int priority, uint32_t argb, uint32_t extraFlags)
{
    if (!rect) return;
    PRIMDRAW* prim = MakeRect(rect, priority, argb, extraFlags);
    if (!prim) return;
    // A refused rectangle would hold its memory until the allocator is reset.
    if ((prim->flags & DRAWFLAG_HIDE) || !DrawListPush(DRAWCMD_PRIM, priority, prim)) FreePrim(prim);
}

void DrawListFlush(int discard)
{
    if (g_pFlushHook) g_pFlushHook();
    discard = discard || g_bDiscardAll;
    for (int bucket = 0; bucket < DRAWLIST_BUCKET_NUM; ++bucket) {
        for (DRAWCMD* cmd = g_pBucketHead[bucket]; cmd; cmd = cmd->pNext) {
            switch (cmd->kind) {
            case DRAWCMD_SPRITE: {
                SPRITEDRAW* sprite = static_cast<SPRITEDRAW*>(cmd->pRecord);
                // A control may let go of its texture after queueing the record.
                if (!discard && sprite->pTexture) sprite->pTexture->Draw(sprite);
                break;
            }
            case DRAWCMD_PRIM: {
                PRIMDRAW* prim = static_cast<PRIMDRAW*>(cmd->pRecord);
                if (!discard) DrawPrim(prim->kind, prim->pVertex, prim->count, prim->flags);
                // Frees the record but not the command, which lies in the pool, so the loop can
                // still read pNext.
                if (prim->flags & PRIMFLAG_FREE) FreePrim(prim);
                break;
            }
            case DRAWCMD_TEXT:
                if (!discard) DrawTextCmd(static_cast<TEXTDRAW*>(cmd->pRecord));
                break;
            default: break;
            }
        }
        // Empty buckets keep a second flush from drawing the records or freeing the rectangles
        // again.
        g_pBucketHead[bucket] = g_pBucketTail[bucket] = nullptr;
    }
}

int DrawListGetCount() { return g_nCmdCount; }

uint32_t DrawListGetFrame() { return g_nFrame; }

void DrawListWalk(void (*visit)(const DRAWCMD& cmd, int bucket, void* context), void* context)
{
    for (int bucket = 0; bucket < DRAWLIST_BUCKET_NUM; ++bucket) {
        for (const DRAWCMD* cmd = g_pBucketHead[bucket]; cmd; cmd = cmd->pNext) visit(*cmd, bucket, context);
    }
}

void DrawListSetFlushHook(void (*hook)()) { g_pFlushHook = hook; }
void DrawListSetDiscardAll(int on) { g_bDiscardAll = on; }

int DrawPrim(int kind, const PRIMVERTEX* vertices, int count, uint32_t flags)
{
    if (!PlatDisplayExists()) return 0;
    if (!vertices || count < 1) return 1;
    count = std::min(count, PRIM_VERTEX_MAX);
    PlatVertex v[PRIM_VERTEX_MAX];
    for (int i = 0; i < count; ++i) v[i] = {float(vertices[i].x), float(vertices[i].y), SquareColor(vertices[i].color), 0, 0};
    const PlatBlend blend = (flags & PRIMFLAG_NOALPHA) ? PLAT_BLEND_NONE : PLAT_BLEND_ALPHA;
    switch (kind) {
    case PRIM_LINELIST: PlatDrawLines(v, count, false, blend); break;
    case PRIM_LINESTRIP: PlatDrawLines(v, count, true, blend); break;
    case PRIM_QUADS: {
        static const int fan[6] = {0, 1, 2, 0, 2, 3};
        for (int i = 0; i + 4 <= count; i += 4) PlatDrawTriangles(nullptr, v + i, 4, fan, 6, blend);
        break;
    }
    // Draws the outline of each triangle as three separate lines; PRIM_TRIANGLES is the filled
    // form.
    case PRIM_TRILIST:
        for (int i = 0; i + 3 <= count; i += 3) {
            const PlatVertex edges[6] = {v[i], v[i + 1], v[i + 1], v[i + 2], v[i + 2], v[i]};
            PlatDrawLines(edges, 6, false, blend);
        }
        break;
    case PRIM_TRIANGLES: {
        static const int tri[3] = {0, 1, 2};
        for (int i = 0; i + 3 <= count; i += 3) PlatDrawTriangles(nullptr, v + i, 3, tri, 3, blend);
        break;
    }
    default: DebugPrintf("DrawPrim: no comand\n"); break;
    }
    return 1;
}

// The value is the coverage, so a fade in runs from 1 down to 0 and other modes from 0 up to 1.
// The step is given positive for both.
void CFade::Start(int mode, float step)
{
    if (mode == FADE_IN) {
        m_fValue = 1.0f;
        m_fStep = -step;
    } else {
        m_fValue = 0.0f;
        m_fStep = step;
    }
    m_iMode = mode;
}

void CFade::SetVeil(int on, uint32_t argb, int priority, int area)
{
    m_bVeil = on;
    m_dwVeilColor = argb;
    m_iVeilPriority = priority;
    m_iVeilArea = area;
}

void CFade::Exec()
{
    if (m_bVeil) {
        RECT rect = {0, 0, PLAT_DISPLAY_WIDTH, PLAT_DISPLAY_HEIGHT};
        if (m_iVeilArea == FADE_VEIL_UPPER) rect.bottom = PLAT_DISPLAY_HEIGHT / 2;
        if (m_iVeilArea == FADE_VEIL_LOWER) rect.top = PLAT_DISPLAY_HEIGHT / 2;
        // Priorities count in rows of five buckets starting at 640: the default 600 gives 600 * 5
        // + 640 = 3640. Being queued first, a veil clamped to the top bucket still lies under the
        // fade quad.
        PushFadeRect(rect, ClampBucket(m_iVeilPriority * 5 + 640), m_dwVeilColor);
    }
    if (m_iMode != FADE_IDLE) m_fValue += m_fStep;
    // A finished fade in rests at 0 and queues no quad; a finished fade out rests at 1 and keeps
    // the screen covered until the next Start or Reset. FADE_WHITE is dropped after a fade in
    // only, so a white fade out is followed by a white fade in.
    if (m_fValue > 1.0f || m_fValue < 0.0f) {
        if (m_iMode == FADE_IN) {
            m_dwFlags &= ~FADE_WHITE;
            m_fValue = 0.0f;
        } else {
            m_fValue = 1.0f;
        }
        m_iMode = FADE_IDLE;
    }
    if (m_fValue != 0.0f) {
        // Half coverage gives 127, which DrawPrim squares to 63, so the cover thickens slowly at
        // first and faster towards the end.
        const uint32_t alpha = uint32_t(m_fValue * 255.0f);
        const uint32_t rgb = (m_dwFlags & FADE_WHITE) ? 0xFFFFFF : 0;
        PushFadeRect(RECT{0, 0, PLAT_DISPLAY_WIDTH, PLAT_DISPLAY_HEIGHT}, DRAWLIST_BUCKET_NUM - 1, alpha << 24 | rgb);
    }
}

void CFade::Reset() { *this = CFade(); }
