/*
 * Loads a comma-separated table by reading the whole file, then splitting it line by line: the
 * first line that isn't skipped becomes the header and later ones become rows of equal width. The
 * splitter also serves tab-separated lines.
 */
#include "table.h"

#include <sstream>

#include "raster.h"

namespace art {

namespace {

// Empty cells are kept: "a,,b" gives three cells, and an empty line gives one empty cell.
std::vector<std::string> Split(const std::string& line, char sep)
{
    std::vector<std::string> cells;
    std::string cell;
    for (char c : line) {
        if (c == sep) {
            cells.push_back(cell);
            cell.clear();
        } else if (c != '\r') {
            cell += c;
        }
    }
    cells.push_back(cell);
    return cells;
}

}  // namespace

// If a name occurs twice, the leftmost column wins.
int Table::Column(const std::string& name) const
{
    for (size_t i = 0; i < header.size(); ++i)
        if (header[i] == name) return static_cast<int>(i);
    return -1;
}

std::vector<std::string> SplitTabs(const std::string& line) { return Split(line, '\t'); }

bool ReadTable(const std::string& path, Table& table, std::string& err)
{
    std::string text;
    if (!ReadTextFile(path, text)) {
        err = path + ": cannot read";
        return false;
    }
    table = Table();
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Skipped lines count too, so messages show the line number in the file.
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> cells = Split(line, ',');
        if (table.header.empty()) {
            table.header = cells;
            continue;
        }
        if (cells.size() != table.header.size()) {
            err = path + ":" + std::to_string(number) + ": " + std::to_string(cells.size()) + " cells, the header has " +
                  std::to_string(table.header.size());
            return false;
        }
        // Rows and lines grow together, so lines[i] belongs to rows[i].
        table.rows.push_back(cells);
        table.lines.push_back(number);
    }
    if (table.header.empty()) {
        err = path + ": no header";
        return false;
    }
    return true;
}

}  // namespace art
