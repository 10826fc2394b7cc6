// Save states of the Game Gear / Master System: a 320-byte header of 32-bit
// little-endian fields, a zero-run encoded image of video RAM, cartridge RAM
// and work RAM, and the check (core/state_encoding.h): the bytes of the slot
// files (host/loops/game_run.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/state_encoding.h"

constexpr size_t kStateHeaderBytes = 320;
constexpr size_t kStateImageBytes = 16384 + 40960;  // video RAM, then sega.SmsMemory 0x4000-0xDFFF

// The header's layout (offsets 32 and 296-319 reserved): the one table that
// both the writer and the reader walk, over the running machine's fields.
std::vector<StoredField> SegaStateHeaderFields();

// The fields that follow the memory image in the extension block (version
// 2), at offsets from its fields' start: 0 left column blank, 4 horizontal
// scroll lock, 8 the VDP's read buffer, 12 its line counter, 16 the line
// and 20 the cycles of the frame under way, 24 the frame number, 28-36 pad
// port A and Game Gear ports 0 and 2, 40 the pause button as held, 44
// whether cartridge RAM was mapped, 48-68 the link rings' indices and
// parallel bytes (inbound, then outbound), 72 and 2120 the two rings, 4168
// the sound generator's exact waits, 4184 its output's carry-over; from
// version 2, 4360 the sprite overflow flag.
std::vector<StoredField> SegaStateExtensionFields();
constexpr uint32_t kStateExtensionFieldBytes = 4360 + 4;

// The state file's bytes from the running machine, and back. Restoring
// refuses a file that CheckStateFile refuses (the machine unchanged) and
// brings every value that indexes memory into the range register writes
// produce.
void SegaStateToBytes(std::vector<uint8_t>* file);
StateFault SegaStateFromBytes(const uint8_t* file, size_t length);
