// The main window: start-up, the window procedure with its commands, the
// idle and pause screens, shutdown.
#pragma once

#include "shell/options.h"

// Runs the windowed program until Exit; returns the process exit status.
int RunMainWindow(const Options& options);
