// What the CPU opponent's tests share: card records with attack and
// endurance, a weight table in a program folder of its own, and the random
// cursor put on a wanted byte.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "boardBuilder.h"
#include "card_fixture.h"

// A character and a break card of category 1.
TestCard CpuChara(uint16_t no, uint8_t faction, uint8_t mental, uint8_t attack, uint8_t endurance);
TestCard CpuBreak(uint16_t no, uint8_t faction, uint8_t attack, uint8_t endurance);

// The weight table from these lines (written as DAT\cpuThWeight.csv, then
// CpuBlInit); without lines no file exists. The table is emptied and the
// program folder forgotten when the object goes.
class CpuWeights {
public:
    explicit CpuWeights(const std::vector<std::string>& lines, bool writeFile = true);
    ~CpuWeights();
    CpuWeights(const CpuWeights&) = delete;
    CpuWeights& operator=(const CpuWeights&) = delete;
    int initAnswer = 0;

private:
    std::unique_ptr<TempProgramFolder> m_Folder;
};

// Puts the main cursor so that the next random byte is value (the first place
// of the table that holds it); false when the table never gives it.
bool SetNextByte(int value);
// Whether the next random byte is value, that is whether nothing drew since
// SetNextByte(value). Draws that byte.
bool NextByteIs(int value);
// Resets the CPU's ace list and factions: no ace, both main factions as given.
void CpuTestSpParam(std::vector<int32_t> aces = {}, int cpuMain = 0, int humanMain = 0);
