/*
 * Holds text as an array of lines, loads and saves it plain or keyed, and supplies the scanning
 * helpers for single lines. Both file and memory loads put zero bytes behind the data and pass it
 * to the virtual after-load hook, where a derived class can build on the lines. The key is applied
 * to the whole block, before splitting on load and after joining on save. The line count is set
 * again after each change in the number of lines, because range checks rely on it.
 */
#include "strControl.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "log.h"
#include "plat_file.h"
#include "plat_text.h"

namespace {

// Behind every loaded text, so that the line splitter always meets a zero.
const int kGuardBytes = 3;

// Zero is outside the range, so a lead byte just before the terminator counts as one byte and
// stepping cannot pass the end.
bool IsTrailByte(unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

}  // namespace

void StrApplyKey(char* data, size_t size, const char* key)
{
    const size_t keyLen = key ? strlen(key) : 0;
    if (keyLen == 0) return;
    // The key position follows from the offset in the block, so a block must be keyed in one call;
    // cutting it into pieces would restart the key at each piece.
    for (size_t i = 0; i < size; i++) data[i] = static_cast<char>(data[i] ^ key[i % keyLen]);
}

int StrControl::CharLen(const char* p)
{
    return PlatIsSjisLead(static_cast<unsigned char>(p[0])) && IsTrailByte(static_cast<unsigned char>(p[1])) ? 2 : 1;
}

// A zero byte ends the text even before size is reached. The body runs at least once, so empty
// text gives one empty line, while a line end at the very end adds none: "a\r\n" is one line and
// "a\n\nb" is three. The byte at text + size must be readable, because CharLen looks one byte
// ahead.
int StrControl::CommonProcOfAfterLoad(const char* text, int size, int strip)
{
    try {
        std::vector<std::string> lines;
        const char* p = text;
        const char* const end = text + (size > 0 ? size : 0);
        do {
            const char* start = p;
            while (p < end && *p && *p != '\r' && *p != '\n') p += CharLen(p);
            const char* lineEnd = p;
            if (p < end && *p == '\r') {
                p++;
                if (p < end && *p == '\n') p++;
            } else if (p < end && *p == '\n') {
                p++;
            }
            lines.emplace_back(start, strip ? lineEnd : p);
        } while (p < end && *p);
        // The lines are swapped in only when complete, so running out of memory leaves the earlier
        // ones in place.
        m_Lines.swap(lines);
        m_StringNum = static_cast<int>(m_Lines.size());
        return 1;
    } catch (const std::bad_alloc&) {
        ORV_TRACE_CATCH("alloc error");
        return 0;
    }
}

int StrControl::LoadWhole(const char* path, const char* key, int strip)
{
    Clear();
    std::vector<uint8_t> data;
    if (!PlatReadWholeFile(path, data)) return 0;
    // The size is taken before the guard bytes are added, so they are neither keyed nor counted as
    // text and remain zero.
    const int size = static_cast<int>(data.size());
    data.resize(data.size() + kGuardBytes, 0);
    char* text = reinterpret_cast<char*>(data.data());
    if (key) StrApplyKey(text, size, key);
    if (CommonProcOfAfterLoad(text, size, strip)) return 1;
    // A derived hook can fail after the base has stored its lines, as when a table's cells cannot
    // be split; this drops them.
    Clear();
    return 0;
}

int StrControl::LoadFromFile(const char* path, int strip) { return LoadWhole(path, nullptr, strip); }

int StrControl::LoadFromFile(const char* path, const char* key, int strip)
{
    // A missing or empty key is a failure here and does not fall back to a plain load; the object
    // is left empty.
    if (!key || !*key) {
        Clear();
        return 0;
    }
    return LoadWhole(path, key, strip);
}

int StrControl::LoadFromMem(const char* text, int size, int strip)
{
    Clear();
    try {
        if (!text || size < 0) ORV_THROW("!text");
        // The copy gives the text its guard bytes, so the caller's buffer need not end in a zero.
        std::vector<char> copy;
        try {
            copy.assign(text, text + size);
            copy.resize(copy.size() + kGuardBytes, 0);
        } catch (const std::bad_alloc&) {
            ORV_THROW("alloc error");
        }
        if (CommonProcOfAfterLoad(copy.data(), size, strip)) return 1;
        Clear();
        return 0;
    } catch (const char* e) {
        ORV_TRACE_CATCH(e);
        return 0;
    }
}

int StrControl::SaveToFile(const char* path)
{
    std::string all;
    // Every line gets an end here, so lines loaded with strip 0, which still carry their own, are
    // written with two.
    for (const std::string& line : m_Lines) all += line + "\r\n";
    return PlatWriteWholeFile(path, all.data(), all.size()) ? 1 : 0;
}

int StrControl::SaveToFile(const char* path, const char* key)
{
    // Unlike the plain save, this one refuses to write when there are no lines.
    if (m_Lines.empty() || !key || !*key) return 0;
    std::string all;
    for (const std::string& line : m_Lines) all += line + "\r\n";
    StrApplyKey(all.data(), all.size(), key);
    return PlatWriteWholeFile(path, all.data(), all.size()) ? 1 : 0;
}

void StrControl::Clear()
{
    m_Lines.clear();
    m_StringNum = 0;
}

int StrControl::Add(const char* text)
{
    try {
        // A null text is stored as an empty line.
        m_Lines.emplace_back(text ? text : "");
    } catch (const std::bad_alloc&) {
        return 0;
    }
    m_StringNum = static_cast<int>(m_Lines.size());
    return 1;
}

int StrControl::ReplaceLine(int line, const char* text)
{
    try {
        if (!text) ORV_THROW("!szStr");
        if (line < 0 || line >= m_StringNum) {
            DebugPrintf("iLine:%d, : %s\n", line, text);
            ORV_THROW("out of range");
        }
        try {
            m_Lines[line] = text;
        } catch (const std::bad_alloc&) {
            ORV_THROW("can't allocate");
        }
        return 1;
    } catch (const char* e) {
        ORV_TRACE_CATCH(e);
        return 0;
    }
}

const char* StrControl::GetLine(int line) const
{
    if (line < 0 || line >= m_StringNum) return nullptr;
    return m_Lines[line].c_str();
}

bool StrControl::IsCommentLine(const char* line) { return line && line[0] == '/' && line[1] == '/'; }

bool StrControl::InRangeLetter(char c, char low, char high)
{
    // Compared as signed values, bytes from 0x80 up are negative, so a range such as 0 to 9 leaves
    // out single-byte katakana whether or not plain char is signed.
    const auto s = static_cast<signed char>(c);
    return static_cast<signed char>(low) <= s && s <= static_cast<signed char>(high);
}

bool StrControl::InMultiRangeLetter(char c, const std::vector<char>& vCharRange)
{
    const char* error = nullptr;
    // The whole list is checked before any pair is used: an odd number of entries or a pair with
    // its high end first makes the answer false for every character.
    if (vCharRange.size() % 2) error = "vCharRangeの要素数が、奇数";
    for (size_t i = 0; !error && i < vCharRange.size(); i += 2)
        if (static_cast<signed char>(vCharRange[i + 1]) < static_cast<signed char>(vCharRange[i]))
            error = "vCharRangeに入っているデータの順が不正";
    if (error) {
        char text[160];
        snprintf(text, sizeof text, "StrControl::InMultiRangeLetter:%s\n", error);
        DebugOutput(text);
        return false;
    }
    for (size_t i = 0; i < vCharRange.size(); i += 2)
        if (InRangeLetter(c, vCharRange[i], vCharRange[i + 1])) return true;
    return false;
}

// The text must not be a line of out, which is emptied before the text is read. With the ranges
// 0-9 and a-z, "ab, 12" gives "ab" and "12".
int StrControl::ExtractWord(const char* text, StrControl& out, const std::vector<char>& vCharRange)
{
    out.Clear();
    if (!text) return 0;
    std::string word;
    for (const char* p = text; *p;) {
        const int len = CharLen(p);
        if (len == 1 && InMultiRangeLetter(*p, vCharRange)) {
            word += *p;
        } else if (!word.empty()) {
            if (!out.Add(word.c_str())) return 0;
            word.clear();
        }
        p += len;
    }
    // A word that runs up to the end of the text has no separator behind it to store it.
    if (!word.empty() && !out.Add(word.c_str())) return 0;
    return 1;
}

int StrControl::SplitStr(const char* text, StrControl& out, char delimiter, char esc, char quote, char (*escCB)(char),
                         bool (*isEscCB)(char, char))
{
    const char* error = nullptr;
    if (!text) error = "!pcszStr";
    else if (!delimiter) error = "!delimiter";
    else if (!esc) error = "!esc";
    else if (!quote) error = "!strmode";
    else if (!escCB) error = "!pfEscCB";
    else if (!isEscCB) error = "!pfIsEsc";
    if (error) {
        DebugPrintf("%s : %s\n", "StrControl::SplitStr", error);
        return 0;
    }
    std::string cell;
    bool quoted = false;
    for (const char* p = text; *p;) {
        const int len = CharLen(p);
        // A two-byte character is copied whole before any test, so its second byte is not taken
        // for a quote, escape or delimiter.
        if (len == 2) {
            cell.append(p, 2);
        } else if (quoted) {
            // The escape is tested before the quote because both may be the same character, as in
            // the comma-separated tables. The next byte must not be zero, since the extra step
            // below would otherwise pass the terminator.
            if (*p == esc && p[1] && isEscCB(p[0], p[1])) {
                cell += escCB(p[1]);
                p++;
            } else if (*p == quote) {
                quoted = false;
            } else {
                cell += *p;
            }
        } else if (*p == quote) {
            // Quotes are not copied and may open in the middle of a cell: ab"c,d" gives the single
            // cell abc,d.
            quoted = true;
        } else if (*p == delimiter) {
            if (!out.Add(cell.c_str())) return 0;
            cell.clear();
        } else {
            cell += *p;
        }
        p += len;
    }
    // The last cell is added even when empty, so "a," gives two cells and an empty line gives one.
    // A quote left open ends with the text.
    return out.Add(cell.c_str());
}

int StrControl::Mid(const char* src, char* out, int start, int length, bool whole)
{
    try {
        if (!src) ORV_THROW("!szSrc");
        if (!out || length < 0) ORV_THROW("!szDest");
        const int len = static_cast<int>(strlen(src));
        if (start < 0 || len < start) {
            DebugPrintf("len:%d, start:%d\n", len, start);
            ORV_THROW("len < start");
        }
        int from = start;
        int taken = 0;
        if (whole) {
            // Boundaries can only be found by stepping from the front. For three two-byte
            // characters with start 1 and length 3, the copy begins at byte 2 and takes 2 bytes,
            // as a second character would make 4.
            int p = 0;
            while (p < start) p += CharLen(src + p);
            from = p;
            while (src[from + taken]) {
                const int n = CharLen(src + from + taken);
                if (taken + n > length) break;
                taken += n;
            }
        } else {
            // Takes what is left or length, whichever is smaller; a start equal to the text's
            // length gives an empty result.
            taken = len - start < length ? len - start : length;
        }
        memcpy(out, src + from, taken);
        out[taken] = '\0';
        return 1;
    } catch (const char* e) {
        ORV_TRACE_CATCH(e);
        return 0;
    }
}

const char* StrControl::SkipZero(const char* text)
{
    // The last character is kept even if it is a zero: "007" gives "7" and "000" gives "0".
    if (!text) return text;
    while (text[0] == '0' && text[1]) text++;
    return text;
}

const char* StrControl::GetLastChar(const char* text)
{
    // An empty text gives a pointer to its terminator. The scan runs from the front because a
    // trail byte can look like a single-byte character from behind.
    const char* last = text;
    for (const char* p = text; *p; p += CharLen(p)) last = p;
    return last;
}
