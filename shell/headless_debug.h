// The debugger on a headless run: --debug-script, --trace and --ly. The
// script is read (and its labels looked up in the symbol files beside the
// ROM) before the game starts; the session begins with the game's first
// frame and ends with it.
#pragma once

#include <string>

#include "shell/options.h"

// Whether the run wants the debugger at all.
bool WantsDebugger(const Options& options);
// Reads the script and opens the trace for the game at romPath, run on the
// Sega machine or the Game Boy; false with the message written to standard
// error and *status set (2 for a script that cannot be read, 1 for a file
// that cannot be opened).
bool PrepareDebugger(const Options& options, const std::string& romPath, bool segaMachine, int* status);
// Hooks the game run: the session starts with the game and follows its frames.
void InstallDebugger();
// Unhooks the run and closes the trace.
void EndDebugger();
