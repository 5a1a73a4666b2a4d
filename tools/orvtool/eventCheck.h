// The story part of data-check: the event script of the program folder, run
// the game's way through every JUDGE outcome, and its cells read one by one.
#pragma once
#include <functional>
#include <string>

// line and column from 1 (0: none); text in UTF-8.
using EvsReportProc = std::function<void(int line, int column, const std::string& text)>;
constexpr char EVS_SCRIPT_PATH[] = "DAT/event.csv";

void EvsCheckStory(const EvsReportProc& report);
