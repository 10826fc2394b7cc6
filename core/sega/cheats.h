// Cheats on the Game Gear / Master System machine: ROM read patches made in
// the machine's copy of the image, the bytes they replace kept to be put
// back; RAM writes made after every frame, as the Pro Action Replay makes
// them at each VBlank. Also the machine's memory as regions for the front
// ends.
#pragma once

#include <cstddef>
#include <vector>

#include "core/machine_face.h"

void SegaSetCheats(const CheatPatch* patches, size_t count);
// After every frame.
void SegaApplyCheatWrites();
// A new image (or none): the patches belong to the one before.
void SegaForgetCheats();
std::vector<MemoryRegion> SegaMemoryRegions();
// The regions' copy of the VDP registers made afresh (after every frame, so
// that a front end holding the regions sees the last frame's).
void SegaRefreshVdpCopy();
