// Game Boy save states: a 512-byte header of 32-bit little-endian fields,
// then the machine's RAM (188416 bytes) with zero runs encoded as 0x00 and a
// count byte k standing for k + 1 zero bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t kGbStateHeaderBytes = 512;
constexpr size_t kGbStateImageBytes = 0x2E000;

// The running machine as a state file's bytes, and back. A file shorter than
// its header is refused (false, nothing changed); every restored value that
// selects memory is brought into its valid range before the mapping is
// rebuilt, so a damaged or foreign file cannot make the machine leave its
// buffers.
void GbBuildState(std::vector<uint8_t>* file);
bool GbRestoreState(const uint8_t* file, size_t length);

// Slot files "<saveFolder><gameName>.sv<slot>". The save goes to a
// temporary file renamed over the old one; a file that cannot be written is
// skipped. A missing file on load leaves the machine as it is.
void GbSaveState(int slot);
void GbLoadState(int slot);
