// Writes image packs into a program folder for tests, the way the data tool
// lays them out: "DAT\packNN.hed", ".dat" and the keyed ".fnp".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct PackFixtureEntry {
    std::string name;  // Shift-JIS; an empty name writes an empty line into the name list
    std::vector<uint8_t> bytes;
};

// dir is the real program folder; its DAT folder is created when missing.
// The name list is keyed with key (the data-file key in use when null).
void WriteFixturePack(const std::string& dir, int pack, const std::vector<PackFixtureEntry>& entries,
                      const char* key = nullptr);
