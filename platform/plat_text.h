// Shift-JIS (CP932) is the program's text; the layer converts to UTF-8 only at
// its edge (the window system, fonts, file names).
#pragma once
#include <string>
#include <string_view>

// Bytes that do not convert become '?', so a conversion never fails as a whole.
std::string PlatSjisToUtf8(std::string_view sjis);
std::string PlatUtf8ToSjis(std::string_view utf8);
// The same, but a character that has no Shift-JIS form is left out whole.
std::string PlatUtf8ToSjisDropping(std::string_view utf8);

// True for a byte that starts a two-byte Shift-JIS character.
inline bool PlatIsSjisLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
