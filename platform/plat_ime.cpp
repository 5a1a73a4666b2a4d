/*
 * Turns SDL's text editing and text input events into Windows-style IME messages and keeps the
 * Shift-JIS strings, attributes and cursor that go with them. The event handlers store the state
 * before they queue the message about it, and the getters return whatever is stored at the time of
 * the call. Start and end messages are paired through g_composing.
 */
#include "plat_ime.h"

#include <algorithm>

#include "plat_internal.h"
#include "plat_text.h"

namespace {

// Main thread only, like the messages that announce them.
bool g_open = false;
bool g_composing = false;
std::string g_result;
std::string g_composition;
// One attribute for each byte of g_composition, not for each character.
std::vector<uint8_t> g_attr;
// A byte offset into g_composition.
int g_cursor = 0;
SDL_Rect g_rect {};
bool g_hasRect = false;

// The Shift-JIS byte offset of a character offset into a UTF-8 string.
size_t SjisOffset(const std::string& utf8, int chars)
{
    size_t i = 0;
    // Counts whole UTF-8 characters by stepping over continuation bytes, and stops at the end of
    // the string when chars is larger.
    for (int n = 0; n < chars && i < utf8.size(); ++n) {
        ++i;
        while (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) ++i;
    }
    // The prefix goes through the same conversion as the full text, so the offset fits the
    // converted string. For "aあ" and 2 characters, 4 UTF-8 bytes become 3 Shift-JIS bytes.
    return PlatUtf8ToSjisDropping(utf8.substr(0, i)).size();
}

void EndComposition()
{
    // Without a composition no end message is queued, so callers need not check first.
    if (!g_composing) return;
    g_composing = false;
    g_composition.clear();
    g_attr.clear();
    g_cursor = 0;
    PlatQueueMessage(WM_IME_ENDCOMPOSITION, 0, 0);
}

}  // namespace

bool PlatImeIsOpen() { return g_open; }

void PlatImeSetOpen(bool open)
{
    if (open == g_open) return;
    g_open = open;
    // Forgets the last rectangle, so the next one is passed on even if it has not moved.
    g_hasRect = false;
    if (open) {
        SDL_StartTextInput();
    } else {
        SDL_StopTextInput();
        // A composition cut short by closing ends before the status message is queued.
        EndComposition();
    }
    PlatQueueMessage(WM_IME_NOTIFY, IMN_SETOPENSTATUS, 0);
}

void PlatImeSetCandidateRect(int x, int y, int width, int height)
{
    // The client area is the renderer's logical 800 by 600; in a scaled or
    // letterboxed window its pixels lie elsewhere in the window.
    SDL_Rect r {x, y, width, height};
    SDL_Window* window = PlatSdlWindow();
    SDL_Renderer* renderer = window ? SDL_GetRenderer(window) : nullptr;
    int lw = 0, lh = 0;
    if (renderer) SDL_RenderGetLogicalSize(renderer, &lw, &lh);
    if (renderer && lw > 0 && lh > 0) {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        SDL_RenderLogicalToWindow(renderer, float(x), float(y), &x0, &y0);
        SDL_RenderLogicalToWindow(renderer, float(x + width), float(y + height), &x1, &y1);
        // Mapping both corners scales the size too: at twice the logical size, x = 10 and width =
        // 20 give 20 to 60, so 40. At least one pixel is kept each way.
        r = {x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0)};
    }
    // Asked every frame; the input method hears only of a move.
    if (g_hasRect && SDL_RectEquals(&r, &g_rect)) return;
    g_rect = r;
    g_hasRect = true;
    SDL_SetTextInputRect(&r);
}

bool PlatImeGetCandidateRect(SDL_Rect& out)
{
    // Written even when the answer is false.
    out = g_rect;
    return g_hasRect;
}

const std::string& PlatImeGetResultString() { return g_result; }
const std::string& PlatImeGetCompositionString() { return g_composition; }
const std::vector<uint8_t>& PlatImeGetCompositionAttr() { return g_attr; }
int PlatImeGetCursorPos() { return g_cursor; }

void PlatImeOnTextEditing(const char* utf8, int start, int length)
{
    if (!g_open) return;
    const std::string text = utf8 ? utf8 : "";
    // An empty editing text means that the composition is over.
    if (text.empty()) {
        EndComposition();
        return;
    }
    if (!g_composing) {
        g_composing = true;
        PlatQueueMessage(WM_IME_STARTCOMPOSITION, 0, 0);
    }
    g_composition = PlatUtf8ToSjisDropping(text);
    // The selected clause is the one being converted; the rest is input.
    g_attr.assign(g_composition.size(), ATTR_INPUT);
    // start and length count characters, while the attributes and the cursor need Shift-JIS bytes.
    const size_t from = SjisOffset(text, start);
    const size_t to = length > 0 ? SjisOffset(text, start + length) : from;
    for (size_t i = from; i < to && i < g_attr.size(); ++i) g_attr[i] = ATTR_TARGET_CONVERTED;
    g_cursor = int(from);
    PlatQueueMessage(WM_IME_COMPOSITION, 0, GCS_COMPSTR | GCS_COMPATTR | GCS_CURSORPOS);
}

void PlatImeOnTextInput(const char* utf8)
{
    if (!g_open || !utf8 || !*utf8) return;
    g_result = PlatUtf8ToSjisDropping(utf8);
    // Nothing of the text survived the conversion, so no result is announced.
    if (g_result.empty()) {
        EndComposition();
        return;
    }
    // Text can arrive without a composition before it; a start is queued then, so that the result
    // still comes between a start and an end.
    if (!g_composing) PlatQueueMessage(WM_IME_STARTCOMPOSITION, 0, 0);
    g_composing = true;
    g_composition.clear();
    g_attr.clear();
    g_cursor = 0;
    PlatQueueMessage(WM_IME_COMPOSITION, 0, GCS_RESULTSTR);
    // Leaves g_result alone, so the result can still be read when the queued message is handled.
    EndComposition();
}

bool PlatImeIsComposing() { return g_composing; }

// Clears the state silently: no message is queued and SDL's text input is not stopped.
void PlatImeReset()
{
    g_open = false;
    g_composing = false;
    g_result.clear();
    g_composition.clear();
    g_attr.clear();
    g_cursor = 0;
    g_hasRect = false;
}
