// The input method of the main window: whether it is open, and the strings
// of the composition that the composition messages announce. The desktop
// opens it for a focused text edit; the input task asks whether it is open.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// WM_IME_COMPOSITION lParam: what changed.
constexpr int GCS_COMPSTR = 0x0008;
constexpr int GCS_COMPATTR = 0x0010;
constexpr int GCS_CURSORPOS = 0x0080;
constexpr int GCS_RESULTSTR = 0x0800;
// WM_IME_NOTIFY wParam.
constexpr int IMN_SETOPENSTATUS = 0x0008;
// Composition attribute bytes, one per byte of the composition string.
constexpr uint8_t ATTR_INPUT = 0;
constexpr uint8_t ATTR_TARGET_CONVERTED = 1;
constexpr uint8_t ATTR_CONVERTED = 2;
constexpr uint8_t ATTR_TARGET_NOTCONVERTED = 3;

bool PlatImeIsOpen();
// Opening starts the window system's text input, closing stops it and drops
// any composition; either posts WM_IME_NOTIFY with IMN_SETOPENSTATUS.
void PlatImeSetOpen(bool open);
// Where the input method may show its candidates: a rectangle of the 800 by
// 600 client area, also when the window is scaled or letterboxed.
void PlatImeSetCandidateRect(int x, int y, int width, int height);

// Shift-JIS strings of the last WM_IME_COMPOSITION. A character that has no
// Shift-JIS form is left out.
const std::string& PlatImeGetResultString();
const std::string& PlatImeGetCompositionString();
const std::vector<uint8_t>& PlatImeGetCompositionAttr();
// The caret in the composition string, in bytes.
int PlatImeGetCursorPos();
