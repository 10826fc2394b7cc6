// The Game Gear / Master System as every front end drives it: a game started
// from its image, run one frame at a time, its state and battery RAM handed
// over as bytes. The desktop program's frame loop, the headless runs and the
// libretro core all go through these functions alone. sega.gameGear picks the
// console; it is set before the start and stays for the game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Starts the game in `image`, a block from AllocBlock that the machine owns
// from now on (also when the start fails). `title` is the name the window
// shows (the title table's, or "") and `saveStem` the stem of its save
// files (host/loops/save_names.h), both kept as sega.title and
// sega.saveStem; the battery bytes are the battery file as read (may be
// empty). False when the machine's blocks cannot be had.
bool SegaCoreStart(uint8_t* image, int32_t imageBytes, const std::string& title, const std::string& saveStem,
                   const uint8_t* battery, size_t batteryBytes);
// Power-on state; the battery-backed cartridge RAM is kept (Reset Game).
void SegaCoreReset();
// One frame: the pad ports show `pad` (PadBits order), the picture goes into
// display memory, and when `samples` is given the frame's 8-bit samples
// (`sampleBytes` bytes, `channels` 1 or 2 interleaved) are written there.
void SegaCoreRunFrame(uint32_t pad, uint8_t* samples, int32_t sampleBytes, int channels);
// The state as the slot files hold it, and back; a refused state leaves the
// machine as it was (false).
void SegaCoreSaveState(std::vector<uint8_t>* state);
bool SegaCoreLoadState(const uint8_t* state, size_t bytes);
// The battery file's bytes (SegaCoreBatteryBytes of them); false when the
// game has not used its cartridge RAM, so there is nothing worth keeping.
size_t SegaCoreBatteryBytes();
bool SegaCoreReadBattery(uint8_t* battery);
// Battery bytes as a file holds them; a short one fills bank 0 from its start.
void SegaCoreWriteBattery(const uint8_t* battery, size_t bytes);
// Gives back every block of the game.
void SegaCoreEnd();
