// Loading ROM images from plain files and ZIP archives, and choosing the
// console by the file-name extension.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "roms/rom_files.h"

// Set when the chosen image runs on the Sega machine (a Game Gear or Master
// System image): the launch runs the Sega machine when set, the Game Boy
// machine when clear.
extern bool isGameGear;

// The loaded Sega image (a zero-filled block, the machine's once its game starts).
extern uint8_t* RomImage;
extern int32_t romSize;
// The loaded Game Boy image and its length in bytes.
extern uint8_t* GbRomImage;
extern int32_t gbRomSize;

// Accepts or rejects a path by extension (".gg", ".sms", ".gb", ".gbc", or an
// archive by its first entry with one of them); sets isGameGear for the Sega
// machine (".gg" and ".sms").
bool ChooseRomImage(const std::string& path);
// The choice for a path the player asked to open: as ChooseRomImage, and an
// archive it refuses (damaged, or holding no game image) goes to the Sega
// loader, which reads it again and says why.
bool ChooseImageToOpen(const std::string& path);
// Returns the image size (0 = nothing loaded); sets RomImage and isGameGear.
// A failure shows "Unable to load game ROM image <path>: <reason>".
int32_t LoadSegaRom(const std::string& path);
// Returns 0 when loaded, 1 on failure (shown as LoadSegaRom shows it); sets
// GbRomImage and gbRomSize.
int LoadGameBoyRom(const std::string& path);
// "Unable to load game ROM image <path>: <reason>", the same line on
// standard error and in the error box.
void ShowLoadFailure(const std::string& path, const std::string& reason);
// The failure for a name that neither machine takes, told as the loaders
// tell theirs.
void ShowNotAGameImage(const std::string& path);
// Reads the image at `path` for the machine its name picks (isGameGear, as
// the launch chose, for an archive the choice refused); false after the
// failure has been shown.
bool LoadRomImage(const std::string& path, RomFile* rom);
