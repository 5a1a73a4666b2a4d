/*
 * Writes converted text to stderr, reading its environment switch once, at the first call.
 */
#include "plat_debug.h"
#include "plat_text.h"

#include <cstdio>
#include <cstdlib>

void PlatDebugOutput(const char* sjisText)
{
    static const bool enabled = getenv("ORV_DEBUG_OUTPUT") != nullptr;
    if (enabled && sjisText) fputs(PlatSjisToUtf8(sjisText).c_str(), stderr);
}
