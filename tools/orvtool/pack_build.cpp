// pack-build DIR NN LIST: pack NN of the program folder DIR from a list of
// "name<TAB>source-file" lines in entry order. Sources are found relative to
// the list file; PNG sources become pack images, others are stored as they are.
#include <filesystem>
#include <set>
#include <sstream>

#include "dataKey.h"
#include "leBytes.h"
#include "pack.h"
#include "plat_file.h"
#include "plat_text.h"
#include "strControl.h"
#include "toolCommon.h"
#include "verbs.h"

namespace {

// Builds the three files of a pack in memory and writes them only after the whole list has been
// read, so a bad line or an unreadable source leaves the program folder untouched.
int Run(ToolArgs& args)
{
    if (!ToolTakeKey(args)) return 2;
    uint32_t pack;
    if (args.size() != 3) return ToolUsage("usage: orvtool pack-build DIR NN LIST [--key K]");
    if (!ToolParseNumber(args[1], PACK_NUM - 1, pack)) return ToolUsage("pack number must be 00 to 98: %s", args[1].c_str());
    std::vector<uint8_t> listBytes;
    if (!ToolReadFile(args[2], listBytes)) return ToolFail("cannot read %s", args[2].c_str());
    const std::filesystem::path listDir = std::filesystem::path(args[2]).parent_path();

    // hed, dat and names grow together, one entry for each accepted line. Each hed record is three
    // 32-bit values: offset in dat, size and 0. Sources of 100 and 50 bytes give 0, 100, 0 and
    // then 100, 50, 0.
    std::vector<uint8_t> hed;
    std::vector<uint8_t> dat;
    std::string names;
    std::set<std::string> seen;
    std::istringstream list(std::string(listBytes.begin(), listBytes.end()));
    std::string line;
    for (int lineNo = 1; std::getline(list, line); lineNo++) {
        // getline cuts at the line feed only, so a list with CR LF endings still carries the CR,
        // which would become part of the file name.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const size_t tab = line.find('\t');
        // Refuses an empty name, a line without a tab and an empty source. Only the first tab
        // separates.
        if (tab == 0 || tab == std::string::npos || tab + 1 == line.size())
            return ToolFail("%s:%d: expected name<TAB>source-file", args[2].c_str(), lineNo);
        // Duplicates are looked for after the conversion, in the form in which the names are
        // stored and later searched.
        const std::string name = PlatUtf8ToSjis(line.substr(0, tab));
        if (!seen.insert(name).second)
            return ToolFail("%s:%d: name given twice: %s", args[2].c_str(), lineNo, line.substr(0, tab).c_str());
        // An absolute source path replaces listDir here; a relative one is appended to it.
        const std::filesystem::path source = listDir / line.substr(tab + 1);
        std::vector<uint8_t> bytes;
        if (!ToolReadFile(source.string(), bytes)) return ToolFail("%s:%d: cannot read %s", args[2].c_str(), lineNo, source.c_str());
        if (ToolIsPng(bytes)) {
            std::vector<uint8_t> block;
            if (!ToolEncodePng(bytes, block)) return ToolFail("%s:%d: not a usable PNG: %s", args[2].c_str(), lineNo, source.c_str());
            bytes.swap(block);
        }
        // Offsets and sizes are stored in 32 bits. Testing the sum before the casts keeps both
        // from being cut short.
        if (dat.size() + bytes.size() > UINT32_MAX) return ToolFail("pack %02u grows past 4 GiB", pack);
        LeAppend32(hed, static_cast<uint32_t>(dat.size()));
        LeAppend32(hed, static_cast<uint32_t>(bytes.size()));
        LeAppend32(hed, 0);
        dat.insert(dat.end(), bytes.begin(), bytes.end());
        names += name + "\r\n";
    }
    // Only the name list is keyed; hed and dat are written as they are.
    StrApplyKey(names.data(), names.size(), DataKeyGet());

    if (!ToolOpenProgramFolder(args[0])) return ToolFail("no such folder: %s", args[0].c_str());
    std::string datDir;
    std::error_code ec;
    // create_directories returns false for a folder that already exists, so the comma drops its
    // result and only ec decides.
    if (!PlatResolvePath("DAT", datDir) || (std::filesystem::create_directories(datDir, ec), ec))
        return ToolFail("cannot make the DAT folder in %s", args[0].c_str());
    const struct {
        const char* ext;
        const std::string data;
    } files[] = {
        {"hed", std::string(hed.begin(), hed.end())},
        {"dat", std::string(dat.begin(), dat.end())},
        {"fnp", names},
    };
    for (const auto& f : files) {
        char path[32];
        // The number is padded to two digits: pack 7 becomes pack07.hed, pack07.dat and
        // pack07.fnp.
        snprintf(path, sizeof path, "DAT\\pack%02u.%s", pack, f.ext);
        if (!PlatWriteFileAtomic(path, f.data.data(), f.data.size())) return ToolFail("cannot write %s", path);
    }
    return 0;
}

}  // namespace

const OrvVerb g_PackBuildVerb = {"pack-build", "DIR NN LIST [--key K]: builds pack NN of the program folder DIR from a list of name<TAB>source-file lines", [](int argc, char** argv) {
    ToolArgs args(argv, argv + argc);
    return Run(args);
}};
