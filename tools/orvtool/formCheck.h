// The form lint of data-check: every DAT\*.dfd of a program folder read the
// game's way, then checked for what the game would only find out on screen.
#pragma once
#include <functional>
#include <string>

using FormReportProc = std::function<void(const std::string& file, int line, const std::string& text)>;

// dir is the real program folder, whose packs are already read.
void CheckForms(const std::string& dir, const FormReportProc& report);
