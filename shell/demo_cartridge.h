// The built-in demo cartridge: a small Game Boy program of the project's own,
// assembled by the code in demo_cartridge.cpp. It shows a test card, moves a
// ball sprite with the direction buttons and sounds a tone while A is held.
#pragma once

#include <cstdint>
#include <vector>

constexpr int kDemoCartridgeBytes = 32 * 1024;

// The whole 32 KB image, header checksums included.
std::vector<uint8_t> BuildDemoCartridge();
