// The frame's draw list: draw callbacks queue sprite, text and primitive
// records into 4,340 priority buckets; after the draw pass the buckets are
// drawn from 0 up, first queued first drawn inside a bucket. Records are
// queued by pointer and must stay alive and unchanged until the frame is
// drawn. Also the screen fade and its veil.
#pragma once
#include <cstdint>

class CTexture;

struct RECT {
    int32_t left, top, right, bottom;
};

// 0x00BBGGRR: red in the low byte.
using COLORREF = uint32_t;

constexpr int DRAWLIST_BUCKET_NUM = 4340;
constexpr int DRAWLIST_CMD_NUM = 1024;
constexpr int DRAWLIST_DEFAULT_PRIORITY = 690;

constexpr uint32_t SPRFLAG_ALPHA = 0x1;
constexpr uint32_t SPRFLAG_FLIPX = 0x2;
constexpr uint32_t SPRFLAG_FLIPY = 0x4;
constexpr uint32_t SPRFLAG_TRANSFORM = 0x8;
constexpr uint32_t DRAWFLAG_HIDE = 0x10;

struct SPRITEDRAW {
    int32_t x, y;        // top-left corner in client pixels
    RECT rcSize;         // (0, 0, width, height), for placement by the toolkit
    int32_t priority;    // bucket 0 to 4339
    CTexture* pTexture;  // a record without texture is never queued
    uint32_t flags;      // SPRFLAG_*, DRAWFLAG_HIDE
    float alpha;         // 0.0 to 1.0, with SPRFLAG_ALPHA
    float rotX, rotY, rotZ;  // radians, with SPRFLAG_TRANSFORM
    float scale;             // with SPRFLAG_TRANSFORM
};

constexpr int TEXTDRAW_TEXT_SIZE = 256;

struct TEXTDRAW {
    int32_t x, y;
    int32_t priority;
    COLORREF color;
    char text[TEXTDRAW_TEXT_SIZE];  // Shift-JIS, zero-terminated
    uint32_t flags;                 // DRAWFLAG_HIDE
    int32_t fontSize;               // 12, 15, anything else means 20
    int32_t fontType;               // 0 the normal face, 1 the second face
};

constexpr int PRIM_LINELIST = 0;
constexpr int PRIM_LINESTRIP = 1;
constexpr int PRIM_QUADS = 2;
constexpr int PRIM_TRILIST = 3;
constexpr int PRIM_TRIANGLES = 4;

constexpr uint32_t PRIMFLAG_FREE = 0x1;     // command and vertices go back to g_Memory after drawing
constexpr uint32_t PRIMFLAG_NOALPHA = 0x2;  // drawn without alpha blending

constexpr int PRIM_VERTEX_MAX = 32;

struct PRIMVERTEX {
    int32_t x, y;
    uint32_t color;  // ARGB
};

struct PRIMDRAW {
    int32_t kind;           // PRIM_*
    PRIMVERTEX* pVertex;
    int32_t priority;
    int32_t count;          // at most PRIM_VERTEX_MAX
    uint32_t flags;         // PRIMFLAG_*, DRAWFLAG_HIDE
};

constexpr int DRAWCMD_SPRITE = 0;
constexpr int DRAWCMD_PRIM = 1;
constexpr int DRAWCMD_TEXT = 2;

struct DRAWCMD {
    int32_t kind;  // DRAWCMD_*
    void* pRecord;
    DRAWCMD* pNext;
};

// Starts a frame: no commands, every bucket empty, the back buffer cleared.
void DrawListClear();
void DrawListPushSprite(SPRITEDRAW* sprite);
void DrawListPushText(TEXTDRAW* text);
void DrawListPushPrim(PRIMDRAW* prim);
// A filled rectangle in ARGB, from memory that the list gives back.
void DrawListPushRect(const RECT* rect, int priority, uint32_t argb, uint32_t extraFlags);
// Answers nonzero, or 0 once DRAWLIST_CMD_NUM commands were queued this frame.
int DrawListPush(int kind, int bucket, void* record);
// Draws every bucket in ascending order; with discard set draws nothing but
// still frees the primitives that are freed after drawing.
void DrawListFlush(int discard);
// The commands queued this frame.
int DrawListGetCount();
// The frames started so far, counting the current one.
uint32_t DrawListGetFrame();
// Read-only walk over the queued commands in drawing order: buckets from 0
// up, first queued first inside a bucket. Tests and tools look at a frame
// with it; it changes nothing.
void DrawListWalk(void (*visit)(const DRAWCMD& cmd, int bucket, void* context), void* context);
// Called at the start of every DrawListFlush, while the frame's commands are
// still queued (null removes it): the seam through which a test watches the
// frames that the real frame loop draws.
void DrawListSetFlushHook(void (*hook)());
// While on, every flush discards its commands undrawn: long runs that read
// only the queued records leave the renderer idle.
void DrawListSetDiscardAll(int on);

// Answers 1, or 0 without a display.
int DrawPrim(int kind, const PRIMVERTEX* vertices, int count, uint32_t flags);

constexpr uint32_t FADE_WHITE = 0x1;
constexpr int FADE_IDLE = 0;
constexpr int FADE_IN = 1;
constexpr int FADE_OUT = 2;
// The usual screen change: one thirtieth of the way per frame.
constexpr float FADE_STEP_SCREEN = 1.0f / 30.0f;

constexpr int FADE_VEIL_ALL = 0;
constexpr int FADE_VEIL_UPPER = 1;
constexpr int FADE_VEIL_LOWER = 2;

class CFade {
public:
    CFade() = default;
    virtual ~CFade() = default;
    void Start(int mode, float step);
    int GetState() const { return m_iMode; }
    void SetVeil(int on, uint32_t argb, int priority, int area);
    // Once a frame after the draw pass: queues the veil and the fade quad.
    void Exec();
    // Back to the state at start, so tests begin clean.
    void Reset();

    uint32_t m_dwFlags = 0;  // FADE_WHITE; set by the caller before Start
    int m_iMode = FADE_IDLE;
    int m_bVeil = 0;
    uint32_t m_dwVeilColor = 0x80808080;
    int m_iVeilPriority = 600;
    int m_iVeilArea = FADE_VEIL_ALL;
    float m_fValue = 0.0f;  // coverage 0.0 to 1.0
    float m_fStep = 0.0f;
};

extern CFade g_Fade;
