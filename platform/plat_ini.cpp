/*
 * Finds and edits entries in INI text without building a parsed model. The text is cut into lines
 * that are views into the caller's buffer, Find locates the section and key among them, and the
 * result is either a copied value or a new text spliced together around one entry. The path
 * functions wrap this with a whole-file read and, for a write, an atomic file write. Nothing is
 * kept between calls, and the views are valid only as long as the text they came from.
 */
#include "plat_ini.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "plat_file.h"

namespace {

struct Line {
    std::string_view text;  // without its line end
    size_t end;             // offset just past its line end
};

std::vector<Line> SplitLines(std::string_view file)
{
    // The text "a=1", CR LF, "b" gives "a=1" with end 5 and "b" with end 6. A line end at the very
    // end of the file adds no empty line after it.
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos < file.size()) {
        size_t nl = file.find('\n', pos);
        const size_t next = nl == std::string_view::npos ? file.size() : nl + 1;
        if (nl == std::string_view::npos) nl = file.size();
        size_t len = nl - pos;
        if (len > 0 && file[pos + len - 1] == '\r') --len;
        lines.push_back({file.substr(pos, len), next});
        pos = next;
    }
    return lines;
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool SameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The section a header line opens, or false for any other line.
bool SectionOf(std::string_view line, std::string_view& name)
{
    line = Trim(line);
    if (line.empty() || line.front() != '[') return false;
    // Text after the bracket is ignored, and a header without one runs to the end of the line:
    // both "[ a ] x" and "[a" open section "a".
    const size_t close = line.find(']');
    name = Trim(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    return true;
}

bool KeyOf(std::string_view line, std::string_view& key, std::string_view& value)
{
    // The first '=' splits, so a value may hold more of them. A line ";a=1" has the key ";a" and
    // therefore does not match "a".
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    key = Trim(line.substr(0, eq));
    value = Trim(line.substr(eq + 1));
    return true;
}

// Where a key sits: the index of its line, or where a new one would go.
struct Place {
    bool sectionFound = false;
    bool keyFound = false;
    size_t keyLine = 0;
    size_t lastInSection = 0;  // the section header or its last non-blank line
};

Place Find(const std::vector<Line>& lines, std::string_view section, std::string_view key)
{
    Place place;
    bool inSection = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view name;
        if (SectionOf(lines[i].text, name)) {
            // The next header ends the search, so a second section of the same name is not looked
            // at.
            if (place.sectionFound && inSection) return place;
            inSection = SameText(name, section);
            if (inSection) {
                place.sectionFound = true;
                place.lastInSection = i;
            }
            continue;
        }
        if (!inSection) continue;
        // Blank lines do not count, so a new key lands before the gap that separates this section
        // from the next.
        if (!Trim(lines[i].text).empty()) place.lastInSection = i;
        std::string_view k, v;
        if (KeyOf(lines[i].text, k, v) && SameText(k, key)) {
            place.keyFound = true;
            place.keyLine = i;
            return place;
        }
    }
    return place;
}

std::string_view Unquote(std::string_view v)
{
    // The length check keeps a lone quote character from being taken as both ends.
    if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\'')))
        return v.substr(1, v.size() - 2);
    return v;
}

}  // namespace

std::string PlatIniGetText(std::string_view file, const char* section, const char* key, const char* def)
{
    // The default is trimmed like a value but keeps its quotes.
    std::string_view value = Trim(def ? def : "");
    if (section && key) {
        const std::vector<Line> lines = SplitLines(file);
        const Place place = Find(lines, section, key);
        std::string_view k, v;
        if (place.keyFound && KeyOf(lines[place.keyLine].text, k, v)) value = Unquote(v);
    }
    return std::string(value);
}

std::string PlatIniSetText(std::string_view file, const char* section, const char* key, const char* value)
{
    // New lines follow the file's own line ends; a new file gets CR LF.
    const bool lf = file.find("\r\n") == std::string_view::npos && file.find('\n') != std::string_view::npos;
    const std::string eol = lf ? "\n" : "\r\n";
    const std::string entry = std::string(key) + "=" + value;
    const std::vector<Line> lines = SplitLines(file);
    const Place place = Find(lines, section, key);

    std::string out;
    if (place.keyFound) {
        // A line starts where the previous one ends. In "[a]" CR LF "k=1" CR LF, key k has start 5
        // and textEnd 8, so the tail copied after the new entry begins with the old line end.
        const size_t start = place.keyLine ? lines[place.keyLine - 1].end : 0;
        const size_t textEnd = start + lines[place.keyLine].text.size();
        out = std::string(file.substr(0, start)) + entry + std::string(file.substr(textEnd));
    } else if (place.sectionFound) {
        const Line& last = lines[place.lastInSection];
        const size_t textEnd = (place.lastInSection ? lines[place.lastInSection - 1].end : 0) + last.text.size();
        // The last line of a file may have no line end of its own.
        const bool ended = last.end > textEnd;
        out = std::string(file.substr(0, last.end)) + (ended ? "" : eol) + entry + eol +
              std::string(file.substr(last.end));
    } else {
        out = file;
        if (!out.empty() && out.back() != '\n') out += eol;
        out += "[" + std::string(section) + "]" + eol + entry + eol;
    }
    return out;
}

size_t PlatIniRead(const char* path, const char* section, const char* key, const char* def, char* out, size_t size)
{
    if (!out || size == 0) return 0;
    std::vector<uint8_t> data;
    const bool read = PlatReadWholeFile(path, data);
    const std::string_view file(reinterpret_cast<const char*>(data.data()), data.size());
    // After a failed read the null section skips the search and leaves the default.
    const std::string value = read ? PlatIniGetText(file, section, key, def) : PlatIniGetText({}, nullptr, nullptr, def);
    const size_t n = std::min(value.size(), size - 1);
    memcpy(out, value.data(), n);
    out[n] = '\0';
    return n;
}

bool PlatIniWrite(const char* path, const char* section, const char* key, const char* value)
{
    // PlatIniSetText builds strings from all three, so null has to stop here.
    if (!section || !key || !value) return false;
    std::vector<uint8_t> data;
    PlatReadWholeFile(path, data);
    const std::string_view file(reinterpret_cast<const char*>(data.data()), data.size());
    const std::string out = PlatIniSetText(file, section, key, value);
    return PlatWriteFileAtomic(path, out.data(), out.size());
}
