// The line splitter, the CSV reader and the Shift-JIS text helpers on any bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "csvTool.h"

// The first byte steers the options and the rest is the text: bit 0 goes to the loader, bit 1 to
// Mid, and the whole byte picks where Mid starts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const int length = static_cast<int>(size - 1);
    CCsvTool csv;
    if (!csv.LoadFromMem(text, length, data[0] & 1)) abort();
    for (int line = 0; line < csv.GetStringNum(); line++)
        for (int column = 0; column < csv.GetColumnNum(); column++)
            if (!csv.GetCellStr(line, column)) abort();
    // The first index past either count must answer null.
    if (csv.GetCellStr(csv.GetStringNum(), 0) || csv.GetCellStr(0, csv.GetColumnNum())) abort();

    // The helpers take C strings, so the text is cut at its first zero byte.
    const std::string line(text, strnlen(text, length));
    StrControl words;
    StrControl::ExtractWord(line.c_str(), words, {'0', '9', '-', '-', 'A', 'Z', '.', '.', '_', '_', 'a', 'z'});
    const char* last = StrControl::GetLastChar(line.c_str());
    if (last < line.c_str() || last > line.c_str() + line.size()) abort();
    StrControl::SkipZero(line.c_str());
    std::vector<char> out(line.size() + 1);
    // The start may equal the length, which takes nothing. With five characters and a first byte
    // of 8, start is 8 % 6 = 2 and take is 3.
    const int start = data[0] % (line.size() + 1);
    const int take = static_cast<int>(line.size()) - start;
    if (!StrControl::Mid(line.c_str(), out.data(), start, take, data[0] & 2)) abort();
    if (strlen(out.data()) > static_cast<size_t>(take)) abort();
    return 0;
}
