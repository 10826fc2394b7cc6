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
  // The window: at its stored size and place when windowWidth is set (the
  // menu bar included), else centred and holding pictureWidth x
  // pictureHeight below the menu bar. It is never made smaller than
  // minimumWidth x minimumHeight below the bar.
  int windowX = 0, windowY = 0, windowWidth = 0, windowHeight = 0;
  int pictureWidth = 640, pictureHeight = 576;
  int minimumWidth = 256, minimumHeight = 220;
  bool fullScreen = false;    // start on the desktop's full screen
  std::string wavPath;        // headless: every wave-out buffer is appended here
  bool virtualClock = false;  // tests: the clock moves only when told to
};

// Brings the chosen backend up (window, audio subsystem) or returns false
// (no window could be opened). A WAV file that cannot be created leaves the
// run without it, and WavCaptureError says why.
bool PlatformInit(const PlatformOptions& options);
// Why the --wav file is not whole (it could not be created, or a write
// failed: a full disk, /dev/full); empty while it is. Final after
// PlatformShutdown.
std::string WavCaptureError();
void PlatformShutdown();

// Main window: title and the one message box of the game path. The text
// always goes to standard error; in the window it is also shown in an error
// box, unless boxes are off (runs that a script drives and nobody answers).
void SetWindowTitle(const std::string& title);
const std::string& WindowTitle();  // as last set
void ShowErrorMessage(const std::string& text, const std::string& caption);
void SetErrorBoxesShown(bool shown);
// The shell's own error box (a modal dialog over the main window, which a
// SIGTERM or SIGINT ends); without one, the system's message box is used.
using ErrorBoxRunner = void (*)(const std::string& text, const std::string& caption);
void SetErrorBoxRunner(ErrorBoxRunner runner);
// How many error messages have been shown so far (the command line tells a
// silent load failure from a reported one).
int ErrorMessageCount();

// The desktop's full screen (the window covers the screen it is on) or the
// window as it was.
void SetFullScreen(bool on);
bool IsFullScreen();

// The window's size (menu bar included) and place the last time it was a
// window rather than full screen. False when there is no window.
struct WindowPlacement {
  int x = 0, y = 0, width = 0, height = 0;
};
bool GetWindowPlacement(WindowPlacement* placement);

// Files the desktop hands to the program: one dropped on the window, or the
// ROM a second start asked the running program to open. Each arrives as
// MsgOpenFile; this takes the oldest waiting path.
bool TakeOpenedFile(std::string* path);
// Queues a path as the desktop would and posts MsgOpenFile (tests, the
// single-instance hand-over).
void HandOpenedFile(const std::string& path);

// Opens the program's help document with the desktop's viewer. False when
// there is none or the viewer could not show it (no xdg-open, or it failed).
bool OpenHelpDocument();
// Where the help document is ("" when it cannot be found).
std::string HelpDocumentPath();

// Presents the display until the window manager has shown the main window
// (at most timeoutMs), so that what opens next (an error box) comes over it.
void ShowMainWindow(uint32_t timeoutMs);
