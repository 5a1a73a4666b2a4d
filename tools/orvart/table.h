// The comma-separated source tables of the sample data (UTF-8, a header row,
// no quoting: the sources never need a comma inside a cell).
#pragma once
#include <map>
#include <string>
#include <vector>

namespace art {

struct Table {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
    std::vector<int> lines;  // source line of each row, for messages

    // The column of a header name, or -1.
    int Column(const std::string& name) const;
};

// Reads a table; lines that are empty or start with '#' are skipped. Every row
// must have as many cells as the header.
bool ReadTable(const std::string& path, Table& table, std::string& err);

std::vector<std::string> SplitTabs(const std::string& line);

}  // namespace art
