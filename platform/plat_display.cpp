#include "plat_display.h"

#include <SDL.h>

#include "plat_internal.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

struct PlatTexture {
    int width = 0;
    int height = 0;
    PlatTexFormat format = PLAT_TEX_ARGB8888;
    int pitch = 0;
    std::vector<uint8_t> pixels;  // empty once the renderer holds them
    bool dirty = false;
    bool opaque = false;  // no pixel of the last upload lets anything through
    // A rectangle of texels that are all opaque, grown from the centre
    // (empty when the centre lets the background through): drawn at full
    // alpha it is copied, and only the texels around it are blended.
    SDL_Rect solid = {0, 0, 0, 0};
    // The smallest rectangle that holds every texel not wholly see-through:
    // blended, nothing outside it shows.
    SDL_Rect visible = {0, 0, 0, 0};
    bool target = false;  // drawn into by the renderer; no pixels of its own
    bool drawn = false;   // a target that was drawn into by the renderer of generation
    // An opaque target's drawing in the window's format, made as the target
    // ends and put in the target's place once the renderer left it.
    SDL_Texture* flatGpu = nullptr;
    SDL_Texture* gpu = nullptr;
    Uint32 gpuFormat = 0;
    uint64_t generation = 0;  // the renderer that made gpu
};

namespace {

SDL_Renderer* g_pRenderer = nullptr;
// The frame is drawn at 800 by 600 into this texture and scaled to the window
// as one picture when it is shown: drawn piece by piece onto a scaled window,
// neighbouring pictures would round apart and leave seams. Null where the
// renderer has no render targets; frames then go straight to the window.
SDL_Texture* g_pFrame = nullptr;
PlatDisplayCaps g_Caps = {};
std::thread::id g_MainThread;
std::atomic<bool> g_bReset{false};
// Every renderer gets a new number; a texture made by an older one is gone
// with it and must not be destroyed again.
std::atomic<uint64_t> g_Generation{0};

std::mutex g_PendingMutex;
struct PendingDestroy {
    SDL_Texture* texture;
    uint64_t generation;
};
std::vector<PendingDestroy> g_Pending;

std::vector<SDL_Vertex> g_Vertices;

// A wide see-through rectangle of one colour (the veil, the fade): the
// software renderer blends a fill pixel by pixel, but copies an opaque
// picture at one alpha several times faster. Strips of a few colours are
// kept, each 800 by 75 pixels of four bytes.
constexpr int kStripHeight = 75;
constexpr int kStripNum = 4;
// Below this a fill costs less than the copies' calls.
constexpr int kStripMinPixels = 32768;
struct ColourStrip {
    SDL_Texture* texture;
    uint32_t rgb;
    uint64_t lastUse;
};
ColourStrip g_Strips[kStripNum];
uint64_t g_nStripUses = 0;
// Where the draws went before PlatDisplayBeginTarget.
SDL_Texture* g_pTargetBefore = nullptr;
PlatTexture* g_pTarget = nullptr;
bool g_bInTarget = false;
// An opaque rectangle smaller than this is blended with the rest: copying
// it apart would cost more calls than its blend.
constexpr int kSolidMinPixels = 256;

int ResetWatch(void*, SDL_Event* event)
{
    if (event->type == SDL_RENDER_DEVICE_RESET || event->type == SDL_RENDER_TARGETS_RESET) g_bReset = true;
    return 0;
}

void DestroyPending()
{
    std::lock_guard<std::mutex> lock(g_PendingMutex);
    for (const PendingDestroy& p : g_Pending) {
        if (p.generation == g_Generation) SDL_DestroyTexture(p.texture);
    }
    g_Pending.clear();
}

int BytesPerPixel(PlatTexFormat format) { return format == PLAT_TEX_ARGB8888 ? 4 : 2; }

Uint32 SdlFormat(PlatTexFormat format)
{
    switch (format) {
    case PLAT_TEX_ARGB1555: return SDL_PIXELFORMAT_ARGB1555;
    case PLAT_TEX_ARGB4444: return SDL_PIXELFORMAT_ARGB4444;
    default: return SDL_PIXELFORMAT_ARGB8888;
    }
}

// The texels opaque(x, y) holds for, as a rectangle grown from the centre
// one row or column at a time on every side that stays opaque: a card's
// rounded corners stop the rows above and below them, and see-through edges
// stop their side.
template <typename Opaque>
SDL_Rect GrowSolid(int w, int h, Opaque opaque)
{
    int l = w / 2, t = h / 2;
    if (w < 1 || h < 1 || !opaque(l, t)) return SDL_Rect{0, 0, 0, 0};
    int r = l + 1, b = t + 1;
    const auto column = [&](int x) {
        for (int y = t; y < b; ++y)
            if (!opaque(x, y)) return false;
        return true;
    };
    const auto row = [&](int y) {
        for (int x = l; x < r; ++x)
            if (!opaque(x, y)) return false;
        return true;
    };
    for (bool grew = true; grew;) {
        grew = false;
        if (l > 0 && column(l - 1)) --l, grew = true;
        if (t > 0 && row(t - 1)) --t, grew = true;
        if (r < w && column(r)) ++r, grew = true;
        if (b < h && row(b)) ++b, grew = true;
    }
    return SDL_Rect{l, t, r - l, b - t};
}

template <typename Alpha>
SDL_Rect FindVisible(int w, int h, Alpha alpha)
{
    int l = w, t = h, r = 0, b = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (alpha(x, y)) l = std::min(l, x), t = std::min(t, y), r = std::max(r, x + 1), b = std::max(b, y + 1);
    return l < r ? SDL_Rect{l, t, r - l, b - t} : SDL_Rect{0, 0, 0, 0};
}

// The texel's alpha, scaled to 0 to 255 only as far as opaque and see-through go.
int TexelAlpha(const PlatTexture& t, int x, int y)
{
    const uint8_t* p = t.pixels.data() + size_t(y) * t.pitch + size_t(x) * BytesPerPixel(t.format);
    if (t.format == PLAT_TEX_ARGB8888) return p[3];
    const uint16_t v = uint16_t(p[0] | p[1] << 8);
    return t.format == PLAT_TEX_ARGB1555 ? (v & 0x8000 ? 0xFF : 0) : (v >> 12) * 0x11;
}

void FindSolid(PlatTexture& t)
{
    t.solid = GrowSolid(t.width, t.height, [&t](int x, int y) { return TexelAlpha(t, x, y) == 0xFF; });
    t.visible = FindVisible(t.width, t.height, [&t](int x, int y) { return TexelAlpha(t, x, y) != 0; });
    t.opaque = t.solid.w == t.width && t.solid.h == t.height;
}

// What was drawn into the current target, read back once to find its
// opaque texels. A target with none that lets anything through is kept in
// the window's own format instead, as an opaque picture is: the renderer
// copies it unconverted, and blends it at one alpha several times faster
// than a picture of its own alpha.
void FindTargetSolid(PlatTexture& t)
{
    t.solid = SDL_Rect{0, 0, 0, 0};
    t.visible = SDL_Rect{0, 0, t.width, t.height};
    t.opaque = false;
    std::vector<uint32_t> argb(size_t(t.width) * t.height);
    const SDL_Rect all{0, 0, t.width, t.height};
    if (SDL_RenderReadPixels(g_pRenderer, &all, SDL_PIXELFORMAT_ARGB8888, argb.data(), t.width * 4) != 0) return;
    t.solid = GrowSolid(t.width, t.height, [&](int x, int y) { return argb[size_t(y) * t.width + x] >> 24 == 0xFF; });
    t.visible = FindVisible(t.width, t.height, [&](int x, int y) { return argb[size_t(y) * t.width + x] >> 24 != 0; });
    t.opaque = t.solid.w == t.width && t.solid.h == t.height;
    if (!t.opaque) return;
    SDL_Texture* flat = SDL_CreateTexture(g_pRenderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC, t.width, t.height);
    if (!flat || SDL_UpdateTexture(flat, nullptr, argb.data(), t.width * 4) != 0) {
        if (flat) SDL_DestroyTexture(flat);
        return;
    }
    SDL_SetTextureScaleMode(flat, SDL_ScaleModeNearest);
    t.flatGpu = flat;
}

// Brings a texture's pixels to the renderer; main thread only.
SDL_Texture* Upload(PlatTexture* t)
{
    if (t->target) return t->drawn && t->generation == g_Generation ? t->gpu : nullptr;
    if (t->gpu && t->generation != g_Generation) t->gpu = nullptr;
    if (!t->gpu) {
        // A renderer made after the pixels were handed over: start transparent.
        if (t->pixels.empty()) t->pixels.assign(size_t(t->pitch) * t->height, 0);
        t->dirty = true;
    }
    if (!t->dirty) return t->gpu;
    FindSolid(*t);
    // An opaque 32-bit picture is kept in the window's own format (its
    // alpha byte is ignored), so that the software renderer's unblended
    // copies and triangles take their straight paths.
    const Uint32 format = t->opaque && t->format == PLAT_TEX_ARGB8888 ? Uint32(SDL_PIXELFORMAT_RGB888) : SdlFormat(t->format);
    if (t->gpu && t->gpuFormat != format) {
        SDL_DestroyTexture(t->gpu);
        t->gpu = nullptr;
    }
    if (!t->gpu) {
        t->gpu = SDL_CreateTexture(g_pRenderer, format, SDL_TEXTUREACCESS_STATIC, t->width, t->height);
        if (!t->gpu) return nullptr;
        t->gpuFormat = format;
        t->generation = g_Generation;
        SDL_SetTextureBlendMode(t->gpu, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t->gpu, SDL_ScaleModeNearest);
    }
    SDL_UpdateTexture(t->gpu, nullptr, t->pixels.data(), t->pitch);
    t->dirty = false;
    std::vector<uint8_t>().swap(t->pixels);
    return t->gpu;
}

// Blending an opaque picture drawn at full alpha gives the picture's own
// colours; the software renderer does it several times slower than a copy.
SDL_BlendMode BlendFor(const PlatTexture* t, PlatBlend blend, bool fullAlpha)
{
    if (blend == PLAT_BLEND_NONE || (t->opaque && fullAlpha)) return SDL_BLENDMODE_NONE;
    return SDL_BLENDMODE_BLEND;
}

// A strip of the colour, made or refilled in place of the one used longest ago.
SDL_Texture* StripOf(uint32_t rgb)
{
    ColourStrip* strip = &g_Strips[0];
    for (ColourStrip& s : g_Strips) {
        if (s.texture && s.rgb == rgb) {
            strip = &s;
            break;
        }
        if (!s.texture || (strip->texture && s.lastUse < strip->lastUse)) strip = &s;
    }
    if (!strip->texture || strip->rgb != rgb) {
        if (!strip->texture) {
            strip->texture = SDL_CreateTexture(g_pRenderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC,
                                               PLAT_DISPLAY_WIDTH, kStripHeight);
            if (!strip->texture) return nullptr;
            SDL_SetTextureBlendMode(strip->texture, SDL_BLENDMODE_BLEND);
        }
        const std::vector<uint32_t> pixels(size_t(PLAT_DISPLAY_WIDTH) * kStripHeight, rgb);
        if (SDL_UpdateTexture(strip->texture, nullptr, pixels.data(), PLAT_DISPLAY_WIDTH * 4) != 0) return nullptr;
        strip->rgb = rgb;
    }
    strip->lastUse = ++g_nStripUses;
    return strip->texture;
}

// Answers false where the triangles are not one wide see-through rectangle
// in whole pixels, as the caller's fan of four corners clockwise from the
// top-left gives it.
bool DrawStripRect(const PlatVertex* v, int count, const int* indices, int indexCount)
{
    static const int kFan[6] = {0, 1, 2, 0, 2, 3};
    if (count != 4 || !indices || indexCount != 6 || !std::equal(indices, indices + 6, kFan)) return false;
    const uint32_t argb = v[0].argb, alpha = argb >> 24;
    if (alpha == 0 || alpha == 0xFF) return false;
    for (int i = 1; i < 4; ++i)
        if (v[i].argb != argb) return false;
    if (v[0].y != v[1].y || v[1].x != v[2].x || v[2].y != v[3].y || v[3].x != v[0].x) return false;
    const float l = std::max(v[0].x, 0.0f), t = std::max(v[0].y, 0.0f);
    const float r = std::min(v[1].x, float(PLAT_DISPLAY_WIDTH)), b = std::min(v[3].y, float(PLAT_DISPLAY_HEIGHT));
    if (l != std::floor(l) || t != std::floor(t) || r != std::floor(r) || b != std::floor(b)) return false;
    if (l >= r || t >= b || (r - l) * (b - t) < float(kStripMinPixels)) return false;
    SDL_Texture* strip = StripOf(argb & 0xFFFFFF);
    if (!strip) return false;
    SDL_SetTextureAlphaMod(strip, Uint8(alpha));
    const int x = int(l), w = int(r) - x, bottom = int(b);
    for (int y = int(t); y < bottom; y += kStripHeight) {
        const int h = std::min(kStripHeight, bottom - y);
        const SDL_Rect src{0, 0, w, h}, dst{x, y, w, h};
        if (SDL_RenderCopy(g_pRenderer, strip, &src, &dst) != 0) return false;
    }
    return true;
}

SDL_Color ToSdlColor(uint32_t argb)
{
    return SDL_Color{Uint8(argb >> 16), Uint8(argb >> 8), Uint8(argb), Uint8(argb >> 24)};
}

SDL_BlendMode ToSdlBlend(PlatBlend blend) { return blend == PLAT_BLEND_NONE ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND; }

}  // namespace

bool PlatDisplayCreate(HWND hWnd, bool accelerated)
{
    PlatDisplayRelease();
    SDL_Window* window = hWnd ? PlatSdlWindow() : nullptr;
    if (!window) return false;
    // Headless drivers have no graphics hardware behind them; their GL would
    // be a software rasteriser loaded for nothing.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool headless = driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
    if (accelerated && headless) return false;
    // The frame timer paces the frames; waiting for the retrace would halve them.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    // The software renderer draws straight into the window's own surface,
    // without a hidden hardware renderer behind it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, accelerated ? SDL_RENDERER_ACCELERATED : SDL_RENDERER_SOFTWARE);
    if (!renderer) return false;
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 ||
        (accelerated && !(info.flags & SDL_RENDERER_ACCELERATED)) ||
        SDL_RenderSetLogicalSize(renderer, PLAT_DISPLAY_WIDTH, PLAT_DISPLAY_HEIGHT) != 0) {
        SDL_DestroyRenderer(renderer);
        return false;
    }
    g_Caps = {};
    g_Caps.accelerated = (info.flags & SDL_RENDERER_ACCELERATED) != 0;
    for (Uint32 i = 0; i < info.num_texture_formats; ++i) {
        if (info.texture_formats[i] == SDL_PIXELFORMAT_ARGB8888) g_Caps.argb8888 = true;
    }
    g_Caps.maxTextureWidth = info.max_texture_width;
    g_Caps.maxTextureHeight = info.max_texture_height;
    g_pRenderer = renderer;
    g_bInTarget = false;
    // The window's own format, so that opaque pictures are copied unconverted.
    g_pFrame = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, PLAT_DISPLAY_WIDTH,
                                 PLAT_DISPLAY_HEIGHT);
    if (g_pFrame && (SDL_SetRenderTarget(renderer, g_pFrame) != 0 || SDL_SetRenderTarget(renderer, nullptr) != 0)) {
        SDL_DestroyTexture(g_pFrame);
        g_pFrame = nullptr;
    }
    g_Caps.targets = g_pFrame != nullptr;
    g_MainThread = std::this_thread::get_id();
    ++g_Generation;
    g_bReset = false;
    SDL_AddEventWatch(ResetWatch, nullptr);
    return true;
}

void PlatDisplayRelease()
{
    if (!g_pRenderer) return;
    DestroyPending();
    SDL_DelEventWatch(ResetWatch, nullptr);
    // Destroying the renderer destroys its textures too; the new generation
    // keeps anyone from destroying them again.
    if (g_pFrame) {
        // A renderer destroyed while drawing into a texture leaks that target.
        SDL_SetRenderTarget(g_pRenderer, nullptr);
        SDL_DestroyTexture(g_pFrame);
        g_pFrame = nullptr;
    }
    SDL_DestroyRenderer(g_pRenderer);
    g_pRenderer = nullptr;
    // Gone with their renderer.
    for (ColourStrip& strip : g_Strips) strip = {};
    ++g_Generation;
    g_Caps = {};
}

bool PlatDisplayExists() { return g_pRenderer != nullptr; }

const PlatDisplayCaps& PlatDisplayGetCaps() { return g_Caps; }

bool PlatDisplayTakeReset() { return g_bReset.exchange(false); }

void PlatDisplayApplyWindowStyle(HWND hWnd, bool fullScreen, const PlatRect* windowRect)
{
    SDL_Window* window = hWnd ? PlatSdlWindow() : nullptr;
    if (!window) return;
    if (fullScreen) {
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    SDL_SetWindowFullscreen(window, 0);
    SDL_SetWindowSize(window, PLAT_DISPLAY_WIDTH, PLAT_DISPLAY_HEIGHT);
    if (windowRect) {
        int top = 0, left = 0;
        SDL_GetWindowBordersSize(window, &top, &left, nullptr, nullptr);
        SDL_SetWindowPosition(window, windowRect->left + left, windowRect->top + top);
    }
}

void PlatDisplayGetWindowRect(HWND hWnd, PlatRect* windowRect)
{
    SDL_Window* window = hWnd ? PlatSdlWindow() : nullptr;
    int x = 0, y = 0, w = 0, h = 0, top = 0, left = 0, bottom = 0, right = 0;
    if (window) {
        SDL_GetWindowPosition(window, &x, &y);
        SDL_GetWindowSize(window, &w, &h);
        SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right);
    }
    if (windowRect) *windowRect = {x - left, y - top, x + w + right, y + h + bottom};
}

bool PlatDisplayClear(uint32_t argb)
{
    if (!g_pRenderer) return false;
    DestroyPending();
    // Between frames the renderer stays on the window, so that pointer and
    // input-method positions are mapped through its scaling.
    if (g_pFrame) SDL_SetRenderTarget(g_pRenderer, g_pFrame);
    const SDL_Color c = ToSdlColor(argb);
    SDL_SetRenderDrawColor(g_pRenderer, c.r, c.g, c.b, 255);
    return SDL_RenderClear(g_pRenderer) == 0;
}

bool PlatDisplayPresent()
{
    if (!g_pRenderer) return false;
    if (g_pFrame && SDL_GetRenderTarget(g_pRenderer) == g_pFrame) {
        // Back on the window the renderer scales the logical 800 by 600 into it.
        SDL_SetRenderTarget(g_pRenderer, nullptr);
        // Only a window of another size has bars beside the frame to clear.
        int w = 0, h = 0;
        if (SDL_GetRendererOutputSize(g_pRenderer, &w, &h) != 0 || w != PLAT_DISPLAY_WIDTH || h != PLAT_DISPLAY_HEIGHT) {
            SDL_SetRenderDrawColor(g_pRenderer, 0, 0, 0, 255);
            SDL_RenderClear(g_pRenderer);
        }
        SDL_RenderCopy(g_pRenderer, g_pFrame, nullptr, nullptr);
    }
    SDL_RenderPresent(g_pRenderer);
    DestroyPending();
    return true;
}

bool PlatDisplayFlush() { return g_pRenderer && SDL_RenderFlush(g_pRenderer) == 0; }

bool PlatDisplayReadPixels(int x, int y, int w, int h, std::vector<uint32_t>& argb)
{
    if (!g_pRenderer || w < 1 || h < 1) return false;
    argb.assign(size_t(w) * h, 0);
    // The renderer reads output pixels; a scaled frame (full screen) is read
    // whole and sampled back to the logical ones asked for.
    SDL_Rect view;
    SDL_RenderGetViewport(g_pRenderer, &view);
    float sx = 1.0f, sy = 1.0f;
    SDL_RenderGetScale(g_pRenderer, &sx, &sy);
    if (sx == 1.0f && sy == 1.0f) {
        const SDL_Rect rect{x, y, w, h};
        return SDL_RenderReadPixels(g_pRenderer, &rect, SDL_PIXELFORMAT_ARGB8888, argb.data(), w * 4) == 0;
    }
    const SDL_Rect out{int(float(view.x) * sx), int(float(view.y) * sy), int(float(view.w) * sx), int(float(view.h) * sy)};
    std::vector<uint32_t> whole(size_t(out.w) * out.h);
    if (out.w < 1 || out.h < 1 ||
        SDL_RenderReadPixels(g_pRenderer, &out, SDL_PIXELFORMAT_ARGB8888, whole.data(), out.w * 4) != 0)
        return false;
    for (int row = 0; row < h; ++row) {
        const int oy = int((float(y + row) + 0.5f) * sy);
        for (int col = 0; col < w; ++col) {
            const int ox = int((float(x + col) + 0.5f) * sx);
            if (ox >= 0 && ox < out.w && oy >= 0 && oy < out.h) argb[size_t(row) * w + col] = whole[size_t(oy) * out.w + ox];
        }
    }
    return true;
}

PlatTexture* PlatTexCreate(int width, int height, PlatTexFormat format)
{
    if (width < 1 || height < 1 || width > 4096 || height > 4096) return nullptr;
    PlatTexture* t = new PlatTexture;
    t->width = width;
    t->height = height;
    t->format = format;
    t->pitch = width * BytesPerPixel(format);
    return t;
}

void PlatTexDestroy(PlatTexture* texture)
{
    if (!texture) return;
    if (texture->gpu && texture->generation == g_Generation) {
        if (std::this_thread::get_id() == g_MainThread) {
            SDL_DestroyTexture(texture->gpu);
        } else {
            std::lock_guard<std::mutex> lock(g_PendingMutex);
            g_Pending.push_back({texture->gpu, texture->generation});
        }
    }
    delete texture;
}

void* PlatTexLock(PlatTexture* texture, int* pitch)
{
    if (!texture || texture->target) return nullptr;
    if (texture->pixels.empty()) texture->pixels.assign(size_t(texture->pitch) * texture->height, 0);
    if (pitch) *pitch = texture->pitch;
    return texture->pixels.data();
}

void PlatTexUnlock(PlatTexture* texture)
{
    if (texture && !texture->target) texture->dirty = true;
}

PlatTexture* PlatTexCreateTarget(int width, int height)
{
    PlatTexture* t = PlatTexCreate(width, height, PLAT_TEX_ARGB8888);
    if (t) t->target = true;
    return t;
}

bool PlatDisplayBeginTarget(PlatTexture* target)
{
    if (!g_pRenderer || !g_Caps.targets || !target || !target->target || g_bInTarget) return false;
    if (target->gpu && target->generation != g_Generation) target->gpu = nullptr;
    // Drawn into again after it was kept in the window's format.
    if (target->gpu && target->gpuFormat != SDL_PIXELFORMAT_ARGB8888) {
        SDL_DestroyTexture(target->gpu);
        target->gpu = nullptr;
    }
    if (!target->gpu) {
        target->gpu = SDL_CreateTexture(g_pRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, target->width,
                                        target->height);
        if (!target->gpu) return false;
        target->gpuFormat = SDL_PIXELFORMAT_ARGB8888;
        target->generation = g_Generation;
        SDL_SetTextureBlendMode(target->gpu, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(target->gpu, SDL_ScaleModeNearest);
    }
    SDL_Texture* before = SDL_GetRenderTarget(g_pRenderer);
    if (SDL_SetRenderTarget(g_pRenderer, target->gpu) != 0) return false;
    g_pTargetBefore = before;
    g_pTarget = target;
    g_bInTarget = true;
    target->drawn = true;
    SDL_SetRenderDrawColor(g_pRenderer, 0, 0, 0, 0);
    SDL_SetRenderDrawBlendMode(g_pRenderer, SDL_BLENDMODE_NONE);
    return SDL_RenderClear(g_pRenderer) == 0;
}

void PlatDisplayEndTarget()
{
    if (!g_pRenderer || !g_bInTarget) return;
    PlatTexture& target = *g_pTarget;
    FindTargetSolid(target);
    SDL_SetRenderTarget(g_pRenderer, g_pTargetBefore);
    if (target.flatGpu) {
        SDL_DestroyTexture(target.gpu);
        target.gpu = target.flatGpu;
        target.gpuFormat = SDL_PIXELFORMAT_RGB888;
        target.flatGpu = nullptr;
    }
    g_pTargetBefore = nullptr;
    g_pTarget = nullptr;
    g_bInTarget = false;
}

bool PlatTexHoldsDrawing(const PlatTexture* target)
{
    return target && target->target && target->drawn && target->gpu && target->generation == g_Generation;
}

bool PlatTexIsOpaque(const PlatTexture* texture) { return texture && texture->opaque; }

bool PlatDrawTriangles(PlatTexture* texture, const PlatVertex* vertices, int count, const int* indices,
                       int indexCount, PlatBlend blend)
{
    if (!g_pRenderer || count < 1) return false;
    // Blended at alpha 0 nothing shows, yet the renderer would still blend every pixel.
    if (blend == PLAT_BLEND_ALPHA && std::all_of(vertices, vertices + count, [](const PlatVertex& v) { return v.argb >> 24 == 0; }))
        return true;
    SDL_Texture* sdlTex = nullptr;
    if (texture) {
        sdlTex = Upload(texture);
        if (!sdlTex) return false;
        bool fullAlpha = true;
        for (int i = 0; i < count; ++i) fullAlpha = fullAlpha && vertices[i].argb >> 24 == 0xFF;
        SDL_SetTextureBlendMode(sdlTex, BlendFor(texture, blend, fullAlpha));
    } else {
        if (blend == PLAT_BLEND_ALPHA && DrawStripRect(vertices, count, indices, indexCount)) return true;
        SDL_SetRenderDrawBlendMode(g_pRenderer, ToSdlBlend(blend));
    }
    g_Vertices.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        const PlatVertex& v = vertices[i];
        // Without blending the alpha has nothing to say; the renderer would still weigh the colour with it.
        const uint32_t argb = blend == PLAT_BLEND_NONE ? v.argb | 0xFF000000 : v.argb;
        g_Vertices[size_t(i)] = SDL_Vertex{{v.x + 0.5f, v.y + 0.5f}, ToSdlColor(argb), {v.u, v.v}};
    }
    return SDL_RenderGeometry(g_pRenderer, sdlTex, g_Vertices.data(), count, indices, indexCount) == 0;
}

namespace {

// The texels src of a sprite of w by h drawn at (x, y), where the flips put them.
bool CopyPart(SDL_Texture* texture, const SDL_Rect& src, int x, int y, int w, int h, bool flipX, bool flipY)
{
    const SDL_Rect dst{x + (flipX ? w - src.x - src.w : src.x), y + (flipY ? h - src.y - src.h : src.y), src.w, src.h};
    if (!flipX && !flipY) return SDL_RenderCopy(g_pRenderer, texture, &src, &dst) == 0;
    const int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
    return SDL_RenderCopyEx(g_pRenderer, texture, &src, &dst, 0.0, nullptr, SDL_RendererFlip(flip)) == 0;
}

// A sprite at full alpha with an opaque rectangle inside the texels shown:
// that rectangle copied, the four sides around it blended. False where it
// is drawn whole: a flipped part is turned through a picture of its own, so
// a flipped sprite is cheaper in one part.
bool DrawAroundSolid(const PlatTexture* t, SDL_Texture* texture, int x, int y, int w, int h, const SDL_Rect& shown,
                     bool flipped)
{
    SDL_Rect solid;
    if (flipped || t->opaque || !SDL_IntersectRect(&t->solid, &shown, &solid) || solid.w * solid.h < kSolidMinPixels)
        return false;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    bool ok = CopyPart(texture, solid, x, y, w, h, false, false);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    const int right = shown.x + shown.w, bottom = shown.y + shown.h;
    const SDL_Rect sides[4] = {{shown.x, shown.y, shown.w, solid.y - shown.y},
                               {shown.x, solid.y + solid.h, shown.w, bottom - solid.y - solid.h},
                               {shown.x, solid.y, solid.x - shown.x, solid.h},
                               {solid.x + solid.w, solid.y, right - solid.x - solid.w, solid.h}};
    for (const SDL_Rect& side : sides)
        if (side.w > 0 && side.h > 0) ok = CopyPart(texture, side, x, y, w, h, false, false) && ok;
    return ok;
}

}  // namespace

bool PlatDrawSprite(PlatTexture* texture, int x, int y, int w, int h, uint32_t argb, bool flipX, bool flipY,
                    PlatBlend blend)
{
    if (!g_pRenderer || !texture) return false;
    SDL_Texture* sdlTex = Upload(texture);
    if (!sdlTex) return false;
    const SDL_Color c = ToSdlColor(argb);
    SDL_SetTextureColorMod(sdlTex, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(sdlTex, c.a);
    // Unblended, see-through texels replace the pixels too.
    SDL_Rect shown{0, 0, w, h};
    if (blend == PLAT_BLEND_ALPHA && !SDL_IntersectRect(&texture->visible, &shown, &shown)) return true;
    if (blend == PLAT_BLEND_ALPHA && c.a == 0xFF && DrawAroundSolid(texture, sdlTex, x, y, w, h, shown, flipX || flipY))
        return true;
    SDL_SetTextureBlendMode(sdlTex, BlendFor(texture, blend, c.a == 0xFF));
    return CopyPart(sdlTex, shown, x, y, w, h, flipX, flipY);
}

bool PlatDrawLines(const PlatVertex* vertices, int count, bool strip, PlatBlend blend)
{
    if (!g_pRenderer || count < 2) return false;
    SDL_SetRenderDrawBlendMode(g_pRenderer, ToSdlBlend(blend));
    const int step = strip ? 1 : 2;
    for (int i = 0; i + 1 < count; i += step) {
        const PlatVertex& a = vertices[i];
        const PlatVertex& b = vertices[i + 1];
        const SDL_Color c = ToSdlColor(a.argb);
        SDL_SetRenderDrawColor(g_pRenderer, c.r, c.g, c.b, c.a);
        SDL_RenderDrawLineF(g_pRenderer, a.x + 0.5f, a.y + 0.5f, b.x + 0.5f, b.y + 0.5f);
    }
    return true;
}
