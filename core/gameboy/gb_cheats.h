// Cheats on the Game Boy machine: ROM read patches made in the machine's own
// copy of the image (and of bank 0 in the address-space image), the bytes
// they replace kept to be put back; RAM writes made after every frame, as a
// GameShark makes them at each VBlank. Also the machine's memory as regions
// for the front ends.
#pragma once

#include <cstddef>
#include <vector>

#include "core/machine_face.h"

void GbSetCheats(const CheatPatch* patches, size_t count);
// After every frame.
void GbApplyCheatWrites();
// A new image (or none): the patches and the bytes they replaced belong to
// the one before and are dropped without being put back.
void GbForgetCheats();
std::vector<MemoryRegion> GbMemoryRegions();
