// The LR35902's instructions as text, for the debugger: one table of the
// unprefixed opcodes with their operands as placeholders (#1 a byte, #2 a
// word, #r a relative jump's target, #h a byte of the 0xFF00 page), the CB
// group worked out from its bit fields.
#include <cstdio>

#include "core/gameboy/gb_debug.h"

namespace {

constexpr const char* kRegs[8] = {"B", "C", "D", "E", "H", "L", "(HL)", "A"};
constexpr const char* kAlu[8] = {"ADD A,", "ADC A,", "SUB ", "SBC A,", "AND ", "XOR ", "OR ", "CP "};
constexpr const char* kShifts[8] = {"RLC", "RRC", "RL", "RR", "SLA", "SRA", "SWAP", "SRL"};

// 0x00-0x3F and 0xC0-0xFF; the loads and the ALU rows between are regular.
constexpr const char* kLow[64] = {
    "NOP",        "LD BC,#2",   "LD (BC),A",  "INC BC",  "INC B",      "DEC B",      "LD B,#1",   "RLCA",
    "LD (#2),SP", "ADD HL,BC",  "LD A,(BC)",  "DEC BC",  "INC C",      "DEC C",      "LD C,#1",   "RRCA",
    "STOP",       "LD DE,#2",   "LD (DE),A",  "INC DE",  "INC D",      "DEC D",      "LD D,#1",   "RLA",
    "JR #r",      "ADD HL,DE",  "LD A,(DE)",  "DEC DE",  "INC E",      "DEC E",      "LD E,#1",   "RRA",
    "JR NZ,#r",   "LD HL,#2",   "LD (HL+),A", "INC HL",  "INC H",      "DEC H",      "LD H,#1",   "DAA",
    "JR Z,#r",    "ADD HL,HL",  "LD A,(HL+)", "DEC HL",  "INC L",      "DEC L",      "LD L,#1",   "CPL",
    "JR NC,#r",   "LD SP,#2",   "LD (HL-),A", "INC SP",  "INC (HL)",   "DEC (HL)",   "LD (HL),#1", "SCF",
    "JR C,#r",    "ADD HL,SP",  "LD A,(HL-)", "DEC SP",  "INC A",      "DEC A",      "LD A,#1",   "CCF",
};
constexpr const char* kHigh[64] = {
    "RET NZ",      "POP BC",     "JP NZ,#2",  "JP #2",   "CALL NZ,#2", "PUSH BC", "ADD A,#1",   "RST $00",
    "RET Z",       "RET",        "JP Z,#2",   "",        "CALL Z,#2",  "CALL #2", "ADC A,#1",   "RST $08",
    "RET NC",      "POP DE",     "JP NC,#2",  "DB $D3",  "CALL NC,#2", "PUSH DE", "SUB #1",     "RST $10",
    "RET C",       "RETI",       "JP C,#2",   "DB $DB",  "CALL C,#2",  "DB $DD",  "SBC A,#1",   "RST $18",
    "LDH (#h),A",  "POP HL",     "LD ($FF00+C),A", "DB $E3", "DB $E4", "PUSH HL", "AND #1",     "RST $20",
    "ADD SP,#s",   "JP HL",      "LD (#2),A", "DB $EB",  "DB $EC",     "DB $ED",  "XOR #1",     "RST $28",
    "LDH A,(#h)",  "POP AF",     "LD A,($FF00+C)", "DI", "DB $F4",     "PUSH AF", "OR #1",      "RST $30",
    "LD HL,SP+#s", "LD SP,HL",   "LD A,(#2)", "EI",      "DB $FC",     "DB $FD",  "CP #1",      "RST $38",
};

}  // namespace

int GbDisassemble(uint16_t address, std::string* text) {
  auto at = [address](int offset) { return GbPeek(static_cast<uint16_t>(address + offset)); };
  const uint8_t op = at(0);
  char out[40];
  if (op == 0xCB) {
    const uint8_t second = at(1);
    const int group = second >> 6, bit = (second >> 3) & 7;
    const char* reg = kRegs[second & 7];
    if (group == 0) std::snprintf(out, sizeof out, "%s %s", kShifts[bit], reg);
    else std::snprintf(out, sizeof out, "%s %d,%s", group == 1 ? "BIT" : group == 2 ? "RES" : "SET", bit, reg);
    *text = out;
    return 2;
  }
  if (op >= 0x40 && op < 0xC0) {
    if (op == 0x76) *text = "HALT";
    else if (op < 0x80) *text = std::string("LD ") + kRegs[(op >> 3) & 7] + "," + kRegs[op & 7];
    else *text = std::string(kAlu[(op >> 3) & 7]) + kRegs[op & 7];
    return 1;
  }
  const char* pattern = op < 0x40 ? kLow[op] : kHigh[op - 0xC0];
  std::string result;
  int length = 1;
  for (const char* p = pattern; *p; ++p) {
    if (*p != '#') {
      result += *p;
      continue;
    }
    ++p;
    char field[16];
    if (*p == '2') {
      std::snprintf(field, sizeof field, "$%04X", at(1) | at(2) << 8);
      length = 3;
    } else if (*p == 'r') {
      const int target = (address + 2 + static_cast<int8_t>(at(1))) & 0xFFFF;
      std::snprintf(field, sizeof field, "$%04X", target);
      length = 2;
    } else if (*p == 'h') {
      std::snprintf(field, sizeof field, "$FF%02X", at(1));
      length = 2;
    } else if (*p == 's') {
      const int e = static_cast<int8_t>(at(1));
      std::snprintf(field, sizeof field, "%s$%02X", e < 0 ? "-" : "", e < 0 ? -e : e);
      length = 2;
    } else {
      std::snprintf(field, sizeof field, "$%02X", at(1));
      length = 2;
    }
    result += field;
  }
  *text = result;
  return length;
}
