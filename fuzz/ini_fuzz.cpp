// The settings file: whatever "Lumbrook.ini" holds, setting one key reads back
// as written, the other keys read as before, and setting it again changes
// nothing more.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "plat_ini.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    const std::string other = PlatIniGetText(file, "ORV", "002", "def");
    const std::string elsewhere = PlatIniGetText(file, "x", "001", "def");
    const std::string once = PlatIniSetText(file, "ORV", "001", "12");
    if (PlatIniGetText(once, "orv", "001", "def") != "12") abort();
    if (PlatIniGetText(once, "ORV", "002", "def") != other) abort();
    if (PlatIniGetText(once, "x", "001", "def") != elsewhere) abort();
    if (PlatIniSetText(once, "ORV", "001", "12") != once) abort();
    return 0;
}
