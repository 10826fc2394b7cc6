// The command line of the desktop program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PressSpan {
  int32_t firstFrame;
  int32_t lastFrame;
  uint32_t buttons;  // PadBits mask, and kRewindPress for the rewind key
};
constexpr uint32_t kRewindPress = 1u << 8;

struct Options {
  std::string romPath;
  bool headless = false;
  int32_t frames = -1;  // -1: run until the game is quit
  std::string screenshotPath;
  std::string wavPath;
  std::vector<PressSpan> presses;
  std::string serialPath;
  std::string debugConsolePath;
  // The debugger, headless: a command script, a trace file, a fixed LY
  // (-1: none).
  std::string debugScriptPath;
  std::string tracePath;
  int32_t fixedLy = -1;
  // Settings forced for this run.
  bool stereo = false, frameSkip = false, throttle = false, autoLoad = false, noSound = false;
  int32_t model = -1;  // --model: 0 auto, 1 dmg, 2 cgb; -1 as stored
  bool noSpriteLimit = false;  // every sprite of a line drawn
  bool stats = false;
  bool rewind = false;     // keep a rewind history (also on with a rewind --press)
  int32_t runAhead = -1;   // 0 to 4 frames; -1: the setting's
  std::vector<std::string> cheats;  // codes turned on for this run, as given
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
