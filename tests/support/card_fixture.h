// A small card table for tests: category-1 cards 1 to 230, each with a name
// of its own, so the starter deck and the default owned counts fit it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Gloabel.h"

std::vector<CARDDATA> StarterCardRecords(std::vector<std::string>& names);
void InstallStarterCardTable();

// A fresh program folder below the temporary folder, removed when the object goes.
class TempProgramFolder {
public:
    explicit TempProgramFolder(const char* tag);
    ~TempProgramFolder();
    TempProgramFolder(const TempProgramFolder&) = delete;
    TempProgramFolder& operator=(const TempProgramFolder&) = delete;
    const std::string& Path() const { return m_Path; }
    std::string File(const char* name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
};

std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
