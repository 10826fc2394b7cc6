// The command line of the desktop program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PressSpan {
  int32_t firstFrame;
  int32_t lastFrame;
  uint32_t buttons;  // PadBits mask
};

struct Options {
  std::string romPath;
  bool headless = false;
  int32_t frames = -1;  // -1: run until the game is quit
  std::string screenshotPath;
  std::string wavPath;
  std::vector<PressSpan> presses;
  std::string serialPath;
  std::string debugConsolePath;
  // Settings forced for this run.
  bool stereo = false, frameSkip = false, throttle = false, autoLoad = false, noSound = false;
  int32_t model = -1;  // --model: 0 auto, 1 dmg, 2 cgb; -1 as stored
  bool noSpriteLimit = false;  // every sprite of a line drawn
  bool stats = false;
  bool demo = false;
  bool help = false;
  bool version = false;
  // The window: full screen from the start; N times the picture (0: as
  // stored, or 4x the first time).
  bool fullScreen = false;
  bool verbose = false;  // the libraries' own messages reach the terminal
  int32_t scale = 0;
  // --link-listen / --link-connect as given ("" when not).
  std::string linkListen, linkConnect;
};

// The program's version, the CMake project's.
const char* ProgramVersion();

// Parses argv. Returns false with a message in *error on a usage error.
// --help and --version stop the parse: the rest of the line is not looked at.
bool ParseOptions(int argc, char** argv, Options* options, std::string* error);
const char* UsageText();

// Applies --stereo, --frameskip, --throttle, --autoload and --no-sound on top
// of the settings in *target (loaded ones, or the defaults when headless).
struct Settings;
// --link-listen / --link-connect (the parse has checked them) as the link wanted.
void RequestLinkFromOptions(const Options& options);
void ApplyOptionSettings(const Options& options, Settings* target);
