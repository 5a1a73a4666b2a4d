// The debugger output: diagnostics for developers, never for players. It is
// silent unless the process was started with ORV_DEBUG_OUTPUT set, since the
// game has no console of its own.
#pragma once

void PlatDebugOutput(const char* sjisText);
