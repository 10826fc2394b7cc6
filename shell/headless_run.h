// The command line's runs: the headless runner, and the per-frame script
// (--frames, --press) that the windowed program can use as well.
#pragma once

#include <cstdint>
#include <string>

#include "shell/options.h"

// Runs the game of a headless command line to its end; returns the exit
// status (0 ran, 1 not loaded or an output could not be written).
int RunHeadless(const Options& options);

// Installs the frame hook that counts frames, holds the --press buttons in
// PadBits and sets quitRequested once --frames N frames have run. Frames are
// numbered from 0; buttons change at the frame wait before their frame, so
// frame 0 (before the first wait) sees none.
void InstallFrameScript(const Options& options);
// Frames counted since InstallFrameScript.
int32_t ScriptedFrames();

// Writes the picture area of display memory as an 8-bit RGB PNG.
bool WritePictureScreenshot(const std::string& path);

// Opens the --serial and --debug-console captures; false with a message on
// standard error when one cannot be opened.
bool OpenCommandLineCaptures(const Options& options);
