// The program-wide resources that every screen shares: the card picture
// cache, the card outline and back images, the six fonts, music and sound,
// and the resident tasks (the input task, message windows and the title).
#pragma once
#include <cstdint>

class CPackTexture;

// Outline (alpha) images of the card pictures of kind 0 ("USER") and kind 1
// ("TREM"): pack 00 entries 0 and 1; null when missing.
extern void* g_pCardAlphaImg0;
extern void* g_pCardAlphaImg1;
// Bytes of the outline image of kind 0 or 1; 0 when missing.
uint32_t StartupCardAlphaSize(int kind);
// The card back (pack 00 entry 128), for the board's card turns; null when missing.
extern CPackTexture* g_pCardBackTex;

// The title (task "Menu"); opening 1 plays the opening first. Until the title
// screen exists this only keeps the flag.
extern int32_t g_iMenuOpening;
void MenuCreateTask(int32_t opening);

// 1; a resource that cannot be made is left out.
int StartupCreateResource();
// Safe whether or not StartupCreateResource ran.
int StartupReleaseResource();
