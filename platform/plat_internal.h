// Shared between the files of the platform layer only; the game never
// includes it, since it brings in SDL.
#pragma once
#include <SDL.h>

#include "plat_window.h"

// The main window's SDL window, or null while there is none.
SDL_Window* PlatSdlWindow();
// The screen position of the main window's client area.
bool PlatGetWindowPosition(int& x, int& y);

// Queues a message for the main window on the main thread; the next
// PlatGetMessage or PlatPeekMessage hands it out, in order.
void PlatQueueMessage(UINT message, WPARAM wParam, LPARAM lParam);

// Asks the main thread to restore and raise the main window; safe on any
// thread, also before the window exists (it is then raised once created).
void PlatRequestRaise();

// A press the event pump saw: the next input read reports it even when the
// button or key was already let go, so a tap shorter than a frame still counts.
void PlatInputNoteButtonDown(Uint8 button);
void PlatInputNoteKeyDown(SDL_Scancode scancode);

// The virtual-key code of a key, 0 for keys that have none.
int PlatVirtualKeyFromScancode(SDL_Scancode scancode);

// The input method's side of the event pump (plat_ime.cpp).
void PlatImeOnTextEditing(const char* utf8, int start, int length);
void PlatImeOnTextInput(const char* utf8);
bool PlatImeIsComposing();
void PlatImeReset();
// The candidate rectangle last given to the window system, in window pixels.
bool PlatImeGetCandidateRect(SDL_Rect& out);
