// The settings store: three integers in an INI file in the program folder,
// read at start-up and written at shutdown. Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>

class CSetting {
public:
    // The INI file is the program folder + name + ".ini"; a null name gives
    // the code name. Reads before Init give the defaults.
    void Init(const char* name);
    // The value as decimal text of at most 63 characters, converted from its
    // leading digits (none give 0); the default when the file or key is missing.
    int32_t GetInt(const char* section, const char* key, int32_t def);
    // The value as text (at most size - 1 bytes), or def; answers its length.
    size_t GetStr(const char* section, const char* key, const char* def, char* out, size_t size);
    // 1 once written (a failed write is not reported), 0 before Init.
    int SetInt(const char* section, const char* key, int32_t value);

private:
    char m_szPath[260] = {};
    int32_t m_bInit = 0;
};

extern CSetting g_Setting;

// "001": option bits, default 6.
constexpr uint32_t OPTFLAG_TEX32 = 0x1;  // 32-bit textures
constexpr uint32_t OPTFLAG_MUSIC = 0x2;  // music available
constexpr uint32_t OPTFLAG_SOUND = 0x4;  // sound effects available
extern uint32_t g_dwOptFlags;
// "002": 1 once the tutorial has been finished, default 0.
extern int g_bTutorialClear;
// "003": kept as read, default 1.
extern int g_nSetting003;

// g_dwOptFlags holds the saved choices and is what shutdown writes back. A
// facility that fails only for this run (no sound device) is switched off
// here instead, so the next start tries it again; readers ask OptFlagsActive.
void OptFlagsDisableForRun(uint32_t bits);
uint32_t OptFlagsActive();
// Forgets what was switched off for this run (start-up, and tests).
void OptFlagsResetRun();
