/*
 * Turns Windows-style Shift-JIS paths into real paths below one program folder and does the file
 * work on the result. PlatResolvePath is the common gate: the functions that take a data path go
 * through it, directly or by way of PlatFopen, and fail when it refuses. It splits the path first
 * and then looks up each component in the folder built so far. The program folder is shared state
 * without a lock, so set it before other threads use files.
 */
#include "plat_file.h"
#include "plat_text.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string g_programFolder = ".";

bool IsSep(char c) { return c == '\\' || c == '/'; }

// Splits on separators, stepping over both bytes of every two-byte Shift-JIS
// character so that a trail byte of 0x5C is never taken for a separator.
std::vector<std::string> SplitSjisPath(const char* p)
{
    std::vector<std::string> parts;
    std::string cur;
    for (; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // A lead byte that ends the string has no trail byte and is kept as an ordinary byte, so
        // the loop cannot step over the terminator.
        if (PlatIsSjisLead(c) && p[1]) {
            cur.push_back(*p++);
            cur.push_back(*p);
        } else if (IsSep(*p)) {
            // Empty parts are dropped, so leading, doubled and trailing separators have no effect.
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(*p);
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

bool EqualNoCase(const std::string& a, const char* b)
{
    const size_t n = strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

bool HasNonAscii(const std::string& s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    return false;
}

// The entry of dir that matches name without regard to case; the exact
// spelling wins, and a name that is not there keeps its own spelling.
std::string MatchComponent(const std::string& dir, const std::string& name)
{
    // The exact name costs one lstat and no folder scan. A symbolic link counts as present even
    // when its target is gone.
    struct stat st {};
    if (lstat((dir + "/" + name).c_str(), &st) == 0) return name;
    DIR* d = opendir(dir.c_str());
    if (!d) return name;
    std::string found = name;
    while (dirent* e = readdir(d)) {
        // Where several entries differ only in case, the first that readdir returns is taken.
        if (EqualNoCase(name, e->d_name)) {
            found = e->d_name;
            break;
        }
    }
    closedir(d);
    return found;
}

}  // namespace

void PlatSetProgramFolder(const char* nativeDir)
{
    std::string dir = nativeDir && *nativeDir ? nativeDir : ".";
    while (dir.size() > 1 && IsSep(dir.back())) dir.pop_back();
    g_programFolder = dir;
}

const std::string& PlatGetProgramFolder() { return g_programFolder; }

std::string PlatExecutableFolder()
{
    char buf[4096];
    // readlink writes no terminator, so the string is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string path(buf, size_t(n));
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool PlatResolvePath(const char* path, std::string& real)
{
    if (!path) return false;
    const std::string& base = g_programFolder;
    const char* rel = path;
    const size_t n = base.size();
    // The prefix counts only when it ends at a component border. With the base "/g", "/g/a" leaves
    // "/a", while "/g2/a" does not match and is then refused as an absolute path. The comparison
    // is by bytes and respects case.
    if (strncmp(path, base.c_str(), n) == 0 && (IsSep(path[n]) || path[n] == '\0' || (n > 0 && IsSep(base[n - 1]))))
        rel = path + n;
    else if (IsSep(path[0]))
        return false;

    std::string cur = base;
    for (std::string part : SplitSjisPath(rel)) {
        if (part == ".") continue;
        // Refused wherever it stands, even in "dat\..\x", which would stay inside the folder.
        if (part == "..") return false;
        // Conversion has to follow the split, because the splitter reads Shift-JIS bytes.
        if (HasNonAscii(part)) part = PlatSjisToUtf8(part);
        cur += "/";
        // The separator just added is cut off again to name the folder to search.
        cur += MatchComponent(cur.substr(0, cur.size() - 1), part);
    }
    real = cur;
    return true;
}

FILE* PlatFopen(const char* path, const char* mode)
{
    std::string real;
    if (!PlatResolvePath(path, real)) return nullptr;
    return fopen(real.c_str(), mode);
}

bool PlatFileExists(const char* path)
{
    std::string real;
    struct stat st {};
    return PlatResolvePath(path, real) && stat(real.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool PlatReadWholeFile(const char* path, std::vector<uint8_t>& out)
{
    FILE* f = PlatFopen(path, "rb");
    if (!f) return false;
    // Cleared only after the open succeeded, so a file that cannot be opened leaves the caller's
    // data alone. A read error leaves the part read so far.
    out.clear();
    uint8_t buf[65536];
    size_t got;
    while ((got = fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + got);
    const bool ok = !ferror(f);
    fclose(f);
    return ok;
}

bool PlatWriteWholeFile(const char* path, const void* data, size_t size)
{
    FILE* f = PlatFopen(path, "wb");
    if (!f) return false;
    bool ok = fwrite(data, 1, size, f) == size;
    // Buffered bytes may fail only at the close, so its result counts too. It stands first in the
    // expression so that the file is closed after a short write as well.
    ok = fclose(f) == 0 && ok;
    return ok;
}

bool PlatWriteFileAtomic(const char* path, const void* data, size_t size)
{
    std::string real;
    if (!PlatResolvePath(path, real)) return false;
    const std::string tmp = real + ".tmp";
    const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const auto* p = static_cast<const uint8_t*>(data);
    size_t left = size;
    bool ok = true;
    while (left > 0) {
        // One write may take fewer bytes than asked, so the loop goes on from where it stopped.
        const ssize_t w = write(fd, p, left);
        if (w <= 0) {
            ok = false;
            break;
        }
        p += w;
        left -= size_t(w);
    }
    // The data must reach the disk before the rename gives it the target's name. Both calls stand
    // before the && so that they run even after an earlier failure.
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (ok) ok = rename(tmp.c_str(), real.c_str()) == 0;
    if (!ok) unlink(tmp.c_str());
    return ok;
}

bool PlatRenameFile(const char* from, const char* to)
{
    std::string a, b;
    return PlatResolvePath(from, a) && PlatResolvePath(to, b) && rename(a.c_str(), b.c_str()) == 0;
}

bool PlatRemoveFile(const char* path)
{
    std::string real;
    return PlatResolvePath(path, real) && unlink(real.c_str()) == 0;
}
