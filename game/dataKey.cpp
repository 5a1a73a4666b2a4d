/*
 * Keeps one replaceable key in a static buffer; an empty buffer means the default applies, so a
 * reset is just clearing the first byte.
 */
#include "dataKey.h"

#include <cstring>

#include "log.h"
#include "setting.h"

namespace {

char g_szDataKey[64] = {};

bool IsKeyChar(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

const char* DataKeyGet() { return g_szDataKey[0] ? g_szDataKey : DATAKEY_DEFAULT; }

int DataKeySet(const char* key)
{
    if (!key) return 0;
    const size_t len = strlen(key);
    if (len == 0 || len >= sizeof g_szDataKey) return 0;
    for (size_t i = 0; i < len; i++)
        if (!IsKeyChar(key[i])) return 0;
    memcpy(g_szDataKey, key, len + 1);
    return 1;
}

void DataKeyReset() { g_szDataKey[0] = '\0'; }

void DataKeyLoadSetting()
{
    // One byte more than the store, so an overlong value can still measure 64 characters and be
    // refused.
    char key[sizeof g_szDataKey + 1];
    if (!g_Setting.GetStr("ORV", "datakey", "", key, sizeof key)) return;
    if (!DataKeySet(key)) DebugOutput("DataKeyLoadSetting:datakey is not 1 to 63 letters and digits\n");
}
