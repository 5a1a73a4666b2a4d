/*
 * Builds the three files of a pack in memory, then writes them out. One pass over the entries
 * fills the header records, the joined data and the name list together, so all three keep the
 * entries' order.
 */
#include "pack_fixture.h"

#include <filesystem>
#include <fstream>

#include "dataKey.h"
#include "leBytes.h"
#include "strControl.h"

namespace {

void Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace

void WriteFixturePack(const std::string& dir, int pack, const std::vector<PackFixtureEntry>& entries, const char* key)
{
    const std::filesystem::path dat = std::filesystem::path(dir) / "DAT";
    std::filesystem::create_directories(dat);
    std::vector<uint8_t> hed;
    std::vector<uint8_t> data;
    std::string names;
    for (const PackFixtureEntry& e : entries) {
        names += e.name + "\r\n";
        // An empty name gets its line but no record, and its bytes are ignored.
        if (e.name.empty()) continue;
        // The offset is taken before the bytes are appended: entries of 10 and 5 bytes give
        // offsets 0 and 10.
        LeAppend32(hed, static_cast<uint32_t>(data.size()));
        LeAppend32(hed, static_cast<uint32_t>(e.bytes.size()));
        LeAppend32(hed, 0);
        data.insert(data.end(), e.bytes.begin(), e.bytes.end());
    }
    // Keyed in place as one run, line breaks included.
    StrApplyKey(names.data(), names.size(), key ? key : DataKeyGet());
    char base[16];
    snprintf(base, sizeof base, "pack%02d.", pack);
    Write(dat / (std::string(base) + "hed"), hed);
    Write(dat / (std::string(base) + "dat"), data);
    Write(dat / (std::string(base) + "fnp"), std::vector<uint8_t>(names.begin(), names.end()));
}
