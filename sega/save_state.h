// Save states of the Game Gear / Master System: a 320-byte header of 32-bit
// little-endian fields and a zero-run encoded image of video RAM, cartridge
// RAM and work RAM, in "<saveFolder><stem>.sv<slot>".
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t kStateHeaderBytes = 320;
constexpr size_t kStateImageBytes = 16384 + 40960;  // video RAM, then SmsMemory 0x4000-0xDFFF

void SaveSegaState(int slot);
void LoadSegaState(int slot);

// The state file's bytes from the running machine, and back. Restoring
// ignores input shorter than the header and brings every value that indexes
// memory into the range register writes produce.
void SegaStateToBytes(std::vector<uint8_t>* file);
void SegaStateFromBytes(const uint8_t* file, size_t length);
