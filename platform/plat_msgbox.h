// Message boxes for the player: the end messages of the program.
#pragma once

constexpr int MB_OK = 0x0000;
constexpr int MB_ICONERROR = 0x0010;
constexpr int MB_TOPMOST = 0x40000;

// Shows a box over the main window (or alone when there is none) and waits
// until it is closed. Without a display the text goes to standard error.
// Texts are Shift-JIS.
void PlatMessageBox(const char* text, const char* caption, int style);

// Tests see boxes through this hook instead of a window; null restores boxes.
using PlatMessageBoxHook = void (*)(const char* text, const char* caption, int style);
void PlatSetMessageBoxHook(PlatMessageBoxHook hook);
