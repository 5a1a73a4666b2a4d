// The log file, the debug trace and the error trail that every module writes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "CMclAutoLock.h"

// printf-style formatting into the debug trace buffer (4,096 bytes, read by nothing).
void DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// printf-style formatting into the caller's buffer, then to the debugger output.
void DebugPrintfBuf(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
// The debugger output: diagnostics that no player needs.
void DebugOutput(const char* text);
// Does nothing: the no-op callback, and the sink of diagnostics that are formatted but not shown.
void NullProc();

// The error trail: a failing function traces its source line and throws the
// failure text; the catch at its end traces "%s:%s\n" with its own name and
// answers its failure value.
#define ORV_THROW(text)                                  \
    do {                                                 \
        DebugPrintf("%s(%d)\n", __FILE__, __LINE__);     \
        throw static_cast<const char*>(text);            \
    } while (0)
#define ORV_TRACE_CATCH(text) DebugPrintf("%s:%s\n", __func__, (text))

class CLog {
public:
    CLog() = default;
    virtual ~CLog() = default;
    int Open(const char* name);
    virtual int Write(const char* text);
    virtual int WriteNum(int32_t number);
    // Forgets the path, so a test can open another program folder's log.
    void Reset();

private:
    char m_szPath[260] = {};
    CMclSection m_Section;
};

extern CLog g_Log;

void AppLogWrite(const char* text, int flag);
