// The story part of data-check: the event script of the program folder, run
// the game's way through every JUDGE outcome, and its cells read one by one;
// the events run are the title's and those of the map's portraits, whose
// icons' conditions and seen flags count with the script's flags.
#pragma once
#include <functional>
#include <string>

#include "formCheck.h"

// line and column from 1 (0: none); text in UTF-8.
using EvsReportProc = std::function<void(int line, int column, const std::string& text)>;
constexpr char EVS_SCRIPT_PATH[] = "DAT/event.csv";

// formReport gets what is wrong with the map form.
void EvsCheckStory(const EvsReportProc& report, const FormReportProc& formReport);
