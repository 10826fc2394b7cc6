// Watched reads on the Game Gear / Master System. The Z80's reads come
// straight from the read table with no test on the way, and must stay so:
// instead, the debugger's run loop (the one with the hook) works out before
// each instruction which bytes it will read as data (not its opcode and
// operand bytes), from the opcode and the registers as they stand then,
// and tells the hook of a watched one. The block instructions (LDI, CPI,
// OUTI and their repeats) are looked at once they are done, from how far HL
// moved: a repeat may run many times in one go.
#include "core/sega/read_watch.h"

#include "core/sega/machine.h"
#include "core/sega/memory.h"
#include "core/sega/sega_debug.h"
#include "core/sega/z80.h"

bool segaReadWatched = false;
bool segaBlockReadPending = false;

namespace {

// A block instruction under way (segaBlockReadPending): where HL stood
// before it, its step.
struct PendingBlock {
  uint16_t start = 0;
  int8_t step = 1;
};
PendingBlock block;

// The first watched byte among those found, if any.
struct Finder {
  const uint8_t* kinds;
  bool found = false;
  uint16_t address = 0;
  void Byte(uint16_t a) {
    if (!found && (kinds[a] & kWatchRead)) found = true, address = a;
  }
  void Word(uint16_t a) {
    Byte(a);
    Byte(static_cast<uint16_t>(a + 1));
  }
};

uint8_t CodeByte(uint16_t pc, int offset) { return SmsReadByte(static_cast<uint16_t>(pc + offset)); }
uint16_t CodeWord(uint16_t pc, int offset) {
  return static_cast<uint16_t>(CodeByte(pc, offset) | CodeByte(pc, offset + 1) << 8);
}

// RET cc's condition (NZ Z NC C PO PE P M) on F as it stands.
bool ConditionHolds(int cc) {
  static constexpr uint8_t kFlagOf[4] = {kFlagZ, kFlagC, kFlagPV, kFlagS};
  const bool set = sega.z80.F & kFlagOf[cc >> 1];
  return (cc & 1) ? set : !set;
}

// The reads of an ED opcode other than the block instructions.
void EdReads(uint16_t pc, Finder& find) {
  const Z80State& z = sega.z80;
  const uint8_t op = CodeByte(pc, 1);
  if ((op & 0xCF) == 0x4B) find.Word(CodeWord(pc, 2));  // LD rr,(nn)
  else if ((op & 0xC7) == 0x45) find.Word(z.SP);        // RETN / RETI
  else if (op == 0x67 || op == 0x6F) find.Byte(z.HL);   // RRD / RLD
}

// The DD / FD group: the HL forms with (index + d); a prefix before any
// other opcode is a prefix alone, its opcode looked at as an instruction of
// its own.
void IndexReads(uint16_t pc, uint16_t index, Finder& find) {
  const uint8_t op = CodeByte(pc, 1);
  const uint16_t displaced = static_cast<uint16_t>(index + static_cast<int8_t>(CodeByte(pc, 2)));
  switch (op) {
    case 0x2A: find.Word(CodeWord(pc, 2)); return;
    case 0x34: case 0x35: case 0xCB:  // INC / DEC (index + d), the indexed bit group
    case 0x46: case 0x4E: case 0x56: case 0x5E: case 0x66: case 0x6E: case 0x7E:
    case 0x86: case 0x8E: case 0x96: case 0x9E: case 0xA6: case 0xAE: case 0xB6: case 0xBE:
      find.Byte(displaced);
      return;
    case 0xE1: case 0xE3: find.Word(sega.z80.SP); return;  // POP / EX (SP),index
    default: return;
  }
}

bool IsBlockRead(uint8_t op) { return (op & 0xE4) == 0xA0 && (op & 3) != 2; }  // LD*, CP*, OUT*

}  // namespace

void SegaLookAtReads(uint16_t pc) {
  const Z80State& z = sega.z80;
  Finder find{segaWatchKinds};
  const uint8_t op = CodeByte(pc, 0);
  switch (op) {
    case 0x0A: find.Byte(z.BC); break;
    case 0x1A: find.Byte(z.DE); break;
    case 0x2A: find.Word(CodeWord(pc, 1)); break;
    case 0x3A: find.Byte(CodeWord(pc, 1)); break;
    case 0x34: case 0x35: find.Byte(z.HL); break;
    case 0xC9: case 0xC1: case 0xD1: case 0xE1: case 0xF1: case 0xE3: find.Word(z.SP); break;
    case 0xCB: if ((CodeByte(pc, 1) & 7) == 6) find.Byte(z.HL); break;
    case 0xDD: IndexReads(pc, z.IX, find); break;
    case 0xFD: IndexReads(pc, z.IY, find); break;
    case 0xED: {
      const uint8_t next = CodeByte(pc, 1);
      if (IsBlockRead(next)) {
        block = {z.HL, static_cast<int8_t>(next & 0x08 ? -1 : 1)};
        segaBlockReadPending = true;
        return;
      }
      EdReads(pc, find);
      break;
    }
    default:
      if ((op & 0xC7) == 0x46 && op != 0x76) find.Byte(z.HL);               // LD r,(HL)
      else if ((op & 0xC7) == 0x86) find.Byte(z.HL);                        // ALU (HL)
      else if ((op & 0xC7) == 0xC0 && ConditionHolds((op >> 3) & 7)) find.Word(z.SP);  // RET cc
      break;
  }
  if (find.found) SegaTellAccess(find.address, false);
}

void SegaFinishBlockReads() {
  if (!segaBlockReadPending) return;
  segaBlockReadPending = false;
  if (!segaWatchKinds) return;
  Finder find{segaWatchKinds};
  // Each round read the byte at HL and moved it by one.
  const uint16_t rounds = static_cast<uint16_t>((sega.z80.HL - block.start) * block.step);
  for (uint32_t i = 0; i < rounds && !find.found; ++i)
    find.Byte(static_cast<uint16_t>(block.start + static_cast<int32_t>(i) * block.step));
  if (find.found) SegaTellAccess(find.address, false);
}

void SegaForgetBlockReads() { segaBlockReadPending = false; }
