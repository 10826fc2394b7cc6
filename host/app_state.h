// Process-wide state shared by the machines, the host services and the shell.
#pragma once

#include <cstdint>
#include <string>

#include "core/machine_face.h"
#include "host/rom_loader.h"

// The emulation settings (stored by the shell's settings store), each 0 or 1,
// and the window's "Scale to fit" (the picture at the largest size that
// keeps its aspect ratio rather than by whole multiples).
// Frame skip is off unless chosen: drawing a frame costs next to nothing
// here, and games that show half their sprites on even frames and half on
// odd ones would lose one half.
struct Settings {
  uint32_t useSound = 1;
  uint32_t stereo = 0;
  uint32_t throttle = 1;
  uint32_t frameSkip = 0;
  uint32_t autoLoad = 0;
  uint32_t scaleToFit = 0;
  // The player's choices of picture and sound beyond the switches above.
  uint32_t gbModel = 0;           // GbModel: 0 automatic, 1 Game Boy, 2 Game Boy Color
  uint32_t monoPalette = 0;       // MonoPalette
  uint32_t monoShade[4] = {0xF8F0C8, 0xC8A060, 0x806040, 0x302018};  // the player's own, lightest first
  uint32_t colourCorrection = 0;  // Game Boy Color and Game Gear pictures as their screens showed them
  uint32_t volume = 100;          // percent
  uint32_t mutedGameBoy = 0;      // bit n: Game Boy channel n silent
  uint32_t mutedSoundGenerator = 0;  // bit n: the Sega sound generator's channel n silent
  uint32_t pictureFilter = 0;     // PictureFilter
  uint32_t noSpriteLimit = 0;
  // Rewind: a history of the last rewindSeconds (10 to 300) kept while a
  // game runs, for the rewind key; run-ahead: frames (0 to 4) run past the
  // one shown.
  uint32_t rewind = 1;
  uint32_t rewindSeconds = 60;
  uint32_t runAhead = 0;
};

enum MonoPalette : uint32_t { PaletteGrey, PaletteGreen, PaletteOwn };
// The four shades of the original Game Boy's green screen, lightest first.
constexpr uint32_t kGreenShades[4] = {0x9BBC0F, 0x8BAC0F, 0x306230, 0x0F380F};

// The Game Boy model the settings choose for a game.
GbModel GbModelFromSettings();
extern Settings settings;

// The machine's options as the settings choose them (the muted channels of
// the machine isGameGear names); the game run hands them to the machine at
// the start and whenever the settings change.
MachineOptions MachineOptionsFromSettings();

// Application flags.
extern bool gameRunning;    // a frame loop runs
extern bool paused;         // the running game is paused
extern bool quitRequested;  // the frame loop ends at the next frame boundary
extern std::string currentPath;  // the last ROM path or folder

// isGameGear: host/rom_loader.h.

// Set by the frame loops once the image has loaded; cleared by LaunchGame.
// The command line turns a launch that leaves it clear into exit status 1.
extern bool romLoaded;

// The stem of the running (or last) game's save file names.
extern std::string gameName;
void SetGameName(const std::string& name);
// The image file the running game was started from (set by the launch).
extern std::string gameImagePath;
// Names the running game in the window title: `title` (the title table's
// name, the cartridge header's title), or, for an image without one, the
// image file's name without its folder and extension.
void ShowGameTitle(const std::string& title);
// "/roms/Sonic.gg" -> "Sonic"; an archive is named by its own file name.
std::string ImageFileTitle(const std::string& path);

// Folder of the save-state files, ending with "/".
extern std::string saveFolder;
// "<saveFolder><stem>.sv<slot>"
std::string SaveStatePath(const std::string& stem, int slot);
