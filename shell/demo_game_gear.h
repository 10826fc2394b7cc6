// The Game Gear demo cartridge: the same test card, ball and tone as the
// Game Boy one, for the Z80 machine, assembled by demo_game_gear.cpp.
#pragma once

#include <cstdint>
#include <vector>

constexpr int kGameGearDemoBytes = 32 * 1024;

std::vector<uint8_t> BuildGameGearDemo();
