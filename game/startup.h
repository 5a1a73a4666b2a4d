// The program-wide resources that every screen shares: the card picture
// cache, the card outline and back images, the six fonts, music and sound,
// and the resident tasks (the input task, message windows and the title).
#pragma once

// 1; a resource that cannot be made is left out.
int StartupCreateResource();
// Safe whether or not StartupCreateResource ran.
int StartupReleaseResource();
