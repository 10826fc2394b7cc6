// The Game Boy and Game Boy Color as every front end drives them: a game
// started from its image, run one frame at a time, its state and battery RAM
// handed over as bytes. The desktop program's frame loop, the headless runs
// and the libretro core all go through these functions alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Starts the game in `image`, a block from AllocBlock that the machine takes
// (it keeps a copy and gives the block back, also when the start fails).
// `title` is the name the window shows (GbHeaderTitle) and `saveStem` the
// stem of its save files; the battery bytes are the battery file as read
// (may be empty). False when the image cannot be mapped.
bool GbCoreStart(uint8_t* image, int32_t imageBytes, const std::string& title, const std::string& saveStem,
                 const uint8_t* battery, size_t batteryBytes);
// Power-on state; battery-backed cartridge RAM is kept (Reset Game).
void GbCoreReset();
// One frame: the joypad shows `pad` (PadBits order), the picture goes into
// display memory, and when `samples` is given the frame's 8-bit samples
// (`sampleBytes` bytes, `channels` 1 or 2 interleaved) are written there.
void GbCoreRunFrame(uint32_t pad, uint8_t* samples, int32_t sampleBytes, int channels);
// The state as the slot files hold it, and back; a refused state leaves the
// machine as it was (false).
void GbCoreSaveState(std::vector<uint8_t>* state);
bool GbCoreLoadState(const uint8_t* state, size_t bytes);
// The battery file's bytes (GbCoreBatteryBytes of them, 0 for a cartridge
// without a battery): the RAM, and for a clock cartridge the clock trailer
// after it (gb_save_files.h); false when the cartridge keeps nothing.
size_t GbCoreBatteryBytes();
bool GbCoreReadBattery(uint8_t* battery);
// The cartridge RAM itself when the battery file holds nothing else (no
// clock), for a front end that reads and fills it in place; else nullptr.
uint8_t* GbCoreBatteryInPlace();
// Battery bytes as a file holds them; a short one fills only its own length,
// and the clock is set only from a whole trailer after the whole RAM.
void GbCoreWriteBattery(const uint8_t* battery, size_t bytes);
// Gives back every block of the game.
void GbCoreEnd();

// Where the bytes a game sends through its serial port go; set before the start.
extern void (*gbSerialOut)(uint8_t byte);
// Channels of the sound output: 2 when it is open in stereo.
extern int32_t gbOutputChannels;
// Bytes of battery RAM the running cartridge keeps (0: none).
extern const size_t& gbBatteryBytes;
// The host's clock (UNIX seconds) that a cartridge clock moves on by between
// runs; tests put one of their own here.
extern int64_t (*gbHostSeconds)();
