// The About box: the program's name, icon, credits and build date.
#pragma once

#include <string>

// "Built: " and the compile date as the compiler gives it ("Aug  3 2004").
std::string BuiltText();
void RunAboutDialog();
