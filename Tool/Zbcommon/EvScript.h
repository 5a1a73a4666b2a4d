// The story's event script and the program's 65,536 event flags. The flags
// are set and tested by the script, read and written by the screens and the
// match, and stored in the save file as the chunk "EVDT".
#pragma once
#include <cstdint>

#include "csvTool.h"

constexpr uint32_t EVFLAG_NUM = 65536;
constexpr uint32_t EVFLAG_WORD_NUM = EVFLAG_NUM / 32;
// Flags below this are the system area, cleared whenever an event ends.
constexpr uint32_t EVFLAG_SCRIPT_AREA = 100;

constexpr uint32_t EVFLAG_SYS_WIN = 0;
constexpr uint32_t EVFLAG_SYS_AFTER_BATTLE = 1;
constexpr uint32_t EVFLAG_STORY_BEGUN = 101;
constexpr uint32_t EVFLAG_STORY_END = 205;

class CEvScript : public CCsvTool {
public:
    CEvScript();
    ~CEvScript() override = default;

    // 1 when flag n is set; 0 when clear or out of range.
    int CheckFlag(uint32_t n) const;
    // Sets (on nonzero) or clears flag n; 0 and no change out of range.
    int SetFlag(uint32_t n, int on);
    // SetFlag restricted to the script area (100 and up) ...
    int SetScriptFlag(uint32_t n, int on);
    // ... and to the system area (below 100); the other area is left alone.
    int SetSysFlag(uint32_t n, int on);

    // The flags as the "EVDT" chunk holds them: flag n is bit (n mod 8) of
    // byte (n div 8), SAVE_EVDT_SIZE bytes.
    void GetFlagBytes(uint8_t* out) const;
    void SetFlagBytes(const uint8_t* in);
    // Write and read the chunk "EVDT" of the save file.
    int SaveData() const;
    int LoadData();

private:
    uint32_t m_dwFlag[EVFLAG_WORD_NUM];
};

extern CEvScript g_EvScript;

// The save file's hands on the flags of g_EvScript (GlobalSetEvFlagProcs).
void EvsGetFlagBytes(uint8_t* out);
void EvsSetFlagBytes(const uint8_t* in);
