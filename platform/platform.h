// The small layer that stands in for the handheld's system services.
// Two backends sit behind these functions: the SDL backend (a real window,
// OpenGL through Dear ImGui, SDL audio and keyboard) and the headless backend
// (display memory in RAM, sound to a WAV file or nowhere, scripted input).
// The machines include only display.h, wave_out.h, clock.h and blocks.h.
#pragma once

#include <cstdint>
#include <string>

enum class PlatformBackend { Sdl, Headless };

struct PlatformOptions {
  PlatformBackend backend = PlatformBackend::Sdl;
  int windowScale = 3;        // integer scale of the display in the window
  std::string wavPath;        // headless: every wave-out buffer is appended here
  bool virtualClock = false;  // tests: the clock moves only when told to
};

// Brings the chosen backend up (window, audio subsystem) or returns false
// (no window could be opened, or the WAV file could not be created).
bool PlatformInit(const PlatformOptions& options);
void PlatformShutdown();

// Main window: title and the one message box of the game path (standard error
// when headless).
void SetWindowTitle(const std::string& title);
void ShowErrorMessage(const std::string& text, const std::string& caption);
// How many error messages have been shown so far (the command line tells a
// silent load failure from a reported one).
int ErrorMessageCount();

// Opens the program's help document with the desktop's viewer.
void OpenHelpDocument();
