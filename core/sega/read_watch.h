// Watched reads on the Game Gear / Master System, found from the
// instructions in the debugger's run loop (the plain loop never looks).
#pragma once

#include <cstdint>

// Some byte is watched for reads (set with the watches).
extern bool segaReadWatched;
// A block instruction is being looked at: the next instruction's step
// finishes it.
extern bool segaBlockReadPending;

// The opcodes (first bytes) whose instruction may read a byte as data, its
// opcode and operands aside: the prefixes, (HL) and (BC)/(DE)/(nn) loads and
// operations, the pops and returns. The others need no look at their reads.
constexpr bool OpcodeMayReadData(unsigned op) {
  switch (op) {
    case 0x0A: case 0x1A: case 0x2A: case 0x3A: case 0x34: case 0x35:
    case 0xC1: case 0xD1: case 0xE1: case 0xF1: case 0xE3: case 0xC9:
    case 0xCB: case 0xDD: case 0xED: case 0xFD:
      return true;
    default:
      return ((op & 0xC7) == 0x46 && op != 0x76) || (op & 0xC7) == 0x86 || (op & 0xC7) == 0xC0;
  }
}
struct OpcodeReadTable {
  bool mayRead[256];
  constexpr OpcodeReadTable() : mayRead() {
    for (unsigned op = 0; op < 256; ++op) mayRead[op] = OpcodeMayReadData(op);
  }
};
inline constexpr OpcodeReadTable kOpcodeReads;

// Whether the instruction with this opcode about to run needs its reads
// looked at (SegaLookAtReads), or the one before it (SegaFinishBlockReads).
inline bool SegaReadsToLookAt(unsigned op) { return segaBlockReadPending || kOpcodeReads.mayRead[op]; }

// Before the instruction at `pc` runs (after the hook): tells the hook of the
// first watched byte it will read, or, for a block instruction, keeps HL to
// look at once it is done.
void SegaLookAtReads(uint16_t pc);
// Before the next instruction: the bytes the block instruction just done has
// read, from how far HL moved.
void SegaFinishBlockReads();
// Drops a block instruction being looked at (the watches or the hook changed).
void SegaForgetBlockReads();
