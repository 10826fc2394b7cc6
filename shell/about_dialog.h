// The About box (the program's name, icon, credits, version and build
// date) and the Help box shown when no viewer opens the README.
#pragma once

#include <string>

// "Built: " and the compile date as the compiler gives it ("Aug  3 2004").
std::string BuiltText();
void RunAboutDialog();
// "Version " and the program's version, shown above the build date.
std::string VersionText();

// Help when no viewer could show the README: a box that says where it is.
void RunHelpDialog(const std::string& documentPath);
// The box's text for a README path ("" when none was found).
std::string HelpDialogText(const std::string& documentPath);
