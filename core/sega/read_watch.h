// Watched reads on the Game Gear / Master System, found from the
// instructions in the debugger's run loop (the plain loop never looks).
#pragma once

#include <cstdint>

// Some byte is watched for reads (set with the watches).
extern bool segaReadWatched;

// Before the instruction at `pc` runs (after the hook): tells the hook of the
// first watched byte it will read, or, for a block instruction, keeps HL to
// look at once it is done.
void SegaLookAtReads(uint16_t pc);
// Before the next instruction: the bytes the block instruction just done has
// read, from how far HL moved.
void SegaFinishBlockReads();
// Drops a block instruction being looked at (the watches or the hook changed).
void SegaForgetBlockReads();
