#include "setting.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "plat_ini.h"

CSetting g_Setting;

uint32_t g_dwOptFlags = 6;
int g_bTutorialClear = 0;
int g_nSetting003 = 1;

namespace {

const char kCodeName[] = "Lumbrook";
uint32_t g_dwOptFlagsRunOff = 0;

}  // namespace

// Data paths are relative to the program folder, so the file name alone puts
// the file there.
void CSetting::Init(const char* name)
{
    const int n = snprintf(m_szPath, sizeof m_szPath, "%s.ini", name ? name : kCodeName);
    m_bInit = n > 0 && size_t(n) < sizeof m_szPath;
    if (!m_bInit) m_szPath[0] = '\0';
}

int32_t CSetting::GetInt(const char* section, const char* key, int32_t def)
{
    if (!m_bInit) return def;
    char defText[16];
    snprintf(defText, sizeof defText, "%d", int(def));
    char text[64];
    PlatIniRead(m_szPath, section, key, defText, text, sizeof text);
    // Leading digits only, as the C conversion reads them; a number out of
    // range is clamped rather than overflowing.
    const long long value = strtoll(text, nullptr, 10);
    return int32_t(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

size_t CSetting::GetStr(const char* section, const char* key, const char* def, char* out, size_t size)
{
    if (!m_bInit) {
        const int n = snprintf(out, size, "%s", def);
        return n < 0 ? 0 : std::min(size_t(n), size ? size - 1 : 0);
    }
    return PlatIniRead(m_szPath, section, key, def, out, size);
}

int CSetting::SetInt(const char* section, const char* key, int32_t value)
{
    if (!m_bInit) return 0;
    char text[16];
    snprintf(text, sizeof text, "%d", int(value));
    PlatIniWrite(m_szPath, section, key, text);
    return 1;
}

void OptFlagsDisableForRun(uint32_t bits) { g_dwOptFlagsRunOff |= bits; }

uint32_t OptFlagsActive() { return g_dwOptFlags & ~g_dwOptFlagsRunOff; }

void OptFlagsResetRun() { g_dwOptFlagsRunOff = 0; }
