// INI files the way the game's settings expect them: sections and keys are
// matched without regard to ASCII case, spaces around keys and values do not
// count, and a write changes one line and keeps every other.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Copies the value of `key` in `section`, or `def` when the file, the section
// or the key is missing, into `out` (at most size - 1 bytes and a zero).
// Answers the number of bytes copied. Paths are data paths (plat_file.h).
size_t PlatIniRead(const char* path, const char* section, const char* key, const char* def, char* out, size_t size);
// Sets `key` in `section` to `value`, creating the file, the section or the key
// as needed. False when the file cannot be written.
bool PlatIniWrite(const char* path, const char* section, const char* key, const char* value);

// The same on the text of a file: the value (or the default), and the whole
// text with the key set. Section and key must not be null for a write.
std::string PlatIniGetText(std::string_view file, const char* section, const char* key, const char* def);
std::string PlatIniSetText(std::string_view file, const char* section, const char* key, const char* value);
