// The error box of the game path: a modal dialog over the main window with
// the message and one OK button. A quit (the window closed, SIGTERM, SIGINT,
// a hang-up) ends it, and the program with it.
#pragma once

#include <string>

void RunErrorBox(const std::string& text, const std::string& caption);
