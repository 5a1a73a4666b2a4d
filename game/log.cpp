#include "log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "plat_debug.h"
#include "plat_file.h"

CLog g_Log;

namespace {

// Nothing reads it; it exists so that the error trail costs what it always
// did. One per thread, since every thread writes it without a lock.
thread_local char g_szDebugTrace[4096];

const char kCodeName[] = "Lumbrook";

}  // namespace

void DebugPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vsnprintf(g_szDebugTrace, sizeof g_szDebugTrace, format, args);
    va_end(args);
}

void DebugPrintfBuf(char* buffer, size_t size, const char* format, ...)
{
    if (!buffer || size == 0) return;
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, size, format, args);
    va_end(args);
    DebugOutput(buffer);
}

void DebugOutput(const char* text) { PlatDebugOutput(text); }

void NullProc() {}

int CLog::Open(const char* name)
{
    CMclAutoLock lock(m_Section);
    if (m_szPath[0]) return 1;
    char path[sizeof m_szPath];
    const int n = snprintf(path, sizeof path, "%s%s", name ? name : kCodeName, name ? "" : ".log");
    // A cut-off name would empty some other file.
    if (n < 0 || size_t(n) >= sizeof path) return 0;
    FILE* f = PlatFopen(path, "wb");
    if (!f) return 0;
    fclose(f);
    strcpy(m_szPath, path);
    return 1;
}

int CLog::Write(const char* text)
{
    CMclAutoLock lock(m_Section);
    if (!m_szPath[0] && !Open(nullptr)) return 0;
    FILE* f = PlatFopen(m_szPath, "r+b");
    if (!f) return 0;
    fseek(f, 0, SEEK_END);
    fputs(text, f);
    fclose(f);
    return 1;
}

int CLog::WriteNum(int32_t number)
{
    char text[16];
    snprintf(text, sizeof text, "%ld", static_cast<long>(number));
    return Write(text);
}

void CLog::Reset()
{
    CMclAutoLock lock(m_Section);
    m_szPath[0] = '\0';
}

void AppLogWrite(const char* text, int flag)
{
    if (flag) g_Log.Write(text);
}
