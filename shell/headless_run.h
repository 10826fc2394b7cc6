// The command line's runs: the headless runner, and the per-frame script
// (--frames, --press) and the outputs at exit (--screenshot, --stats) that
// the windowed program uses as well.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/options.h"

// Exit statuses: 0 the game ran, 1 the image could not be loaded, 2 a usage
// error, 3 the game ran but a file it had to write (state, battery file,
// WAV, screenshot) could not be written.
constexpr int kStatusOutputLost = 3;

// Runs the game of a headless command line to its end; returns the exit
// status.
int RunHeadless(const Options& options);

// Installs the frame hook that counts frames, holds the --press buttons in
// PadBits and sets quitRequested once --frames N frames have run. Frames are
// numbered from 0; buttons change at the frame wait before their frame, so
// frame 0 (before the first wait) sees none.
void InstallFrameScript(const Options& options);
// Frames counted since InstallFrameScript.
int32_t ScriptedFrames();
// Whether a run needs the script: to end after --frames, to hold --press
// buttons, or to count the frames for --stats.
bool WantsFrameScript(const Options& options);
// Whether --frames has run out after `framesRun` frames: the game that ran
// the last of them ends, and the program after it.
bool FrameLimitReached(const Options& options, int32_t framesRun);

// The picture area of display memory as 8-bit RGB, kept for a later write.
struct PictureShot {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};
// False when the picture area is empty.
bool CapturePicture(PictureShot* shot);
// Writes the PNG; false with the system's reason in *reason (a full disk,
// a folder of that name, ...).
bool WritePng(const std::string& path, const PictureShot& shot, std::string* reason = nullptr);
// Captures the picture area and writes it as a PNG.
bool WritePictureScreenshot(const std::string& path, std::string* reason);
// The exit status once a run's outputs are written: `status` (0 or 1), or 3
// when the game ran but a state, battery, WAV or screenshot file was lost;
// each such loss not yet told is written to standard error.
int OutputStatus(int status, const std::string& wavPath, const std::string& screenshotPath, bool screenshotFailed,
                 const std::string& screenshotReason);

// The --stats line: frames=N seconds=S fps=F, then the sound line of
// SoundStatsLine when a device played.
void PrintRunStats(int32_t frames, double seconds);

// Opens the --serial and --debug-console captures; false with a message on
// standard error when one cannot be opened.
bool OpenCommandLineCaptures(const Options& options);
