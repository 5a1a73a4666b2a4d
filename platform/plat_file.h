// Files of the program folder. The game writes data paths the Windows way
// ("DAT\pack00.hed", "dat\event.csv", folders and names in any letter case);
// the resolver turns them into real paths below the program folder.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The real folder that data paths are resolved below (no trailing separator needed).
void PlatSetProgramFolder(const char* nativeDir);
const std::string& PlatGetProgramFolder();

// The folder of the running executable, with no trailing separator.
std::string PlatExecutableFolder();

// Resolves a Shift-JIS path that is either relative to the program folder or
// starts with the program folder itself. Separators are '\' or '/'; each
// component is matched without regard to ASCII case, and a missing last
// component keeps its own spelling (so a file can be created). Answers false
// for a path that would leave the program folder.
bool PlatResolvePath(const char* path, std::string& real);

FILE* PlatFopen(const char* path, const char* mode);
bool PlatFileExists(const char* path);
bool PlatReadWholeFile(const char* path, std::vector<uint8_t>& out);
bool PlatWriteWholeFile(const char* path, const void* data, size_t size);
// Writes a temporary file in the same folder, flushes it to disk and renames
// it over the target, so the target is never left half written.
bool PlatWriteFileAtomic(const char* path, const void* data, size_t size);
bool PlatRenameFile(const char* from, const char* to);
bool PlatRemoveFile(const char* path);
