/*
 * Builds a numbered card table for tests and gives a test a scratch folder that is registered as
 * the program folder. Two helpers read and write whole binary files.
 */
#include "card_fixture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "plat_file.h"

namespace fs = std::filesystem;

std::vector<CARDDATA> StarterCardRecords(std::vector<std::string>& names)
{
    names.clear();
    // The list is filled completely before the first c_str() below, because growing the vector
    // moves its strings and would leave earlier name pointers dangling. The caller must keep names
    // unchanged for as long as the returned records are read.
    for (int i = 1; i <= 230; i++) names.push_back("card" + std::to_string(i));
    std::vector<CARDDATA> cards;
    for (int i = 1; i <= 230; i++) {
        CARDDATA c;
        c.cardNo = uint16_t(i);
        c.category = 1;
        c.pictIx = uint16_t(i);
        c.nameId = uint16_t(i);
        c.name = names[size_t(i - 1)].c_str();
        cards.push_back(c);
    }
    return cards;
}

void InstallStarterCardTable()
{
    std::vector<std::string> names;
    CardTableSetupFromRecords(StarterCardRecords(names), {});
}

TempProgramFolder::TempProgramFolder(const char* tag)
{
    m_Path = (fs::temp_directory_path() / (std::string("orv_") + tag + "_" + std::to_string(getpid()))).string();
    // Clears what an earlier run with the same tag and process id left behind.
    fs::remove_all(m_Path);
    fs::create_directories(m_Path);
    PlatSetProgramFolder(m_Path.c_str());
}

TempProgramFolder::~TempProgramFolder() { fs::remove_all(m_Path); }

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
