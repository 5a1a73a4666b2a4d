#include "EvScript.h"

#include <cstring>

#include "Gloabel.h"
#include "log.h"

CEvScript g_EvScript;

static_assert(EVFLAG_NUM / 8 == SAVE_EVDT_SIZE, "the chunk holds every flag");

CEvScript::CEvScript() { memset(m_dwFlag, 0, sizeof m_dwFlag); }

int CEvScript::CheckFlag(uint32_t n) const
{
    try {
        if (n >= EVFLAG_NUM) {
            DebugPrintf("dwFlag = %u\n", n);
            ORV_THROW("out of range");
        }
        return (m_dwFlag[n / 32] >> (n % 32)) & 1;
    } catch (const char* e) {
        DebugPrintf("%s:%s\n", "CEvScript::CheckFlag", e);
        return 0;
    }
}

int CEvScript::SetFlag(uint32_t n, int on)
{
    try {
        if (n >= EVFLAG_NUM) {
            DebugPrintf("dwFlag = %u\n", n);
            ORV_THROW("out of range");
        }
        const uint32_t bit = uint32_t(1) << (n % 32);
        if (on)
            m_dwFlag[n / 32] |= bit;
        else
            m_dwFlag[n / 32] &= ~bit;
        return 1;
    } catch (const char* e) {
        DebugPrintf("%s:%s\n", "CEvScript::SetFlag", e);
        return 0;
    }
}

int CEvScript::SetScriptFlag(uint32_t n, int on)
{
    if (n < EVFLAG_SCRIPT_AREA) {
        DebugPrintf("%u is sys flag area\n", n);
        return 0;
    }
    return SetFlag(n, on);
}

int CEvScript::SetSysFlag(uint32_t n, int on)
{
    if (n >= EVFLAG_SCRIPT_AREA) {
        DebugPrintf("%u is script flag area\n", n);
        return 0;
    }
    return SetFlag(n, on);
}

// Byte by byte, so the chunk is the same whatever the host's byte order.
void CEvScript::GetFlagBytes(uint8_t* out) const
{
    for (uint32_t i = 0; i < EVFLAG_WORD_NUM; i++)
        for (int b = 0; b < 4; b++) out[i * 4 + b] = uint8_t(m_dwFlag[i] >> (8 * b));
}

void CEvScript::SetFlagBytes(const uint8_t* in)
{
    for (uint32_t i = 0; i < EVFLAG_WORD_NUM; i++) {
        uint32_t w = 0;
        for (int b = 0; b < 4; b++) w |= uint32_t(in[i * 4 + b]) << (8 * b);
        m_dwFlag[i] = w;
    }
}

int CEvScript::SaveData() const
{
    uint8_t bytes[SAVE_EVDT_SIZE];
    GetFlagBytes(bytes);
    if (GlobalSavePart(GLOBAL_SAVEID_EVDT, bytes, SAVE_EVDT_SIZE)) return 1;
    DebugPrintf("%s:%s\n", "CEvScript::SaveData", "!GlobalSavePart");
    return 0;
}

int CEvScript::LoadData()
{
    uint8_t bytes[SAVE_EVDT_SIZE];
    if (!GlobalLoadPart(GLOBAL_SAVEID_EVDT, bytes, SAVE_EVDT_SIZE)) {
        DebugPrintf("%s:%s\n", "CEvScript::LoadData", "!GlobalLoadPart");
        return 0;
    }
    SetFlagBytes(bytes);
    return 1;
}

void EvsGetFlagBytes(uint8_t* out) { g_EvScript.GetFlagBytes(out); }

void EvsSetFlagBytes(const uint8_t* in) { g_EvScript.SetFlagBytes(in); }
