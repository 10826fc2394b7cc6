// The Z80's instructions as text, for the debugger. The opcode byte splits
// into fields x (bits 7-6), y (5-3), z (2-0), with p = y >> 1 and q = y & 1;
// each group of the unprefixed, CB and ED tables is a rule over them. An
// index prefix (DD, FD) puts IX or IY (and a displacement) in place of HL.
#include <cstdio>
#include <string>

#include "core/sega/sega_debug.h"

namespace {

constexpr const char* kConditions[8] = {"NZ", "Z", "NC", "C", "PO", "PE", "P", "M"};
constexpr const char* kAlu[8] = {"ADD A,", "ADC A,", "SUB ", "SBC A,", "AND ", "XOR ", "OR ", "CP "};
constexpr const char* kShifts[8] = {"RLC", "RRC", "RL", "RR", "SLA", "SRA", "SLL", "SRL"};
constexpr const char* kAccOps[8] = {"RLCA", "RRCA", "RLA", "RRA", "DAA", "CPL", "SCF", "CCF"};

std::string Hex2(int v) {
  char t[8];
  std::snprintf(t, sizeof t, "$%02X", v & 0xFF);
  return t;
}
std::string Hex4(int v) {
  char t[8];
  std::snprintf(t, sizeof t, "$%04X", v & 0xFFFF);
  return t;
}

struct Reader {
  uint16_t address;
  int length = 0;
  uint8_t Next() { return SegaPeek(static_cast<uint16_t>(address + length++)); }
  int Word() {
    const int low = Next();
    return low | Next() << 8;
  }
};

// The register names with HL standing for `hl` ("HL", "IX", "IY").
struct Names {
  std::string hl, h, l;
  bool indexed = false;
  int displacement = 0;
  std::string Memory() const {
    if (!indexed) return "(HL)";
    char t[16];
    std::snprintf(t, sizeof t, "(%s%c$%02X)", hl.c_str(), displacement < 0 ? '-' : '+',
                  displacement < 0 ? -displacement : displacement);
    return t;
  }
  std::string Reg(int r) const {
    static const char* const kPlain[8] = {"B", "C", "D", "E", "H", "L", "(HL)", "A"};
    if (r == 4) return h;
    if (r == 5) return l;
    if (r == 6) return Memory();
    return kPlain[r];
  }
  std::string Pair(int p) const { return p == 0 ? "BC" : p == 1 ? "DE" : p == 2 ? hl : "SP"; }
  std::string Pair2(int p) const { return p == 3 ? "AF" : Pair(p); }
};

std::string Cb(Reader& in, const Names& n, bool indexed) {
  const uint8_t op = in.Next();
  const int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
  // Indexed forms always work on the memory operand.
  const std::string target = indexed ? n.Memory() : n.Reg(z);
  if (x == 0) return std::string(kShifts[y]) + " " + target;
  const char* name = x == 1 ? "BIT " : x == 2 ? "RES " : "SET ";
  return name + std::to_string(y) + "," + target;
}

std::string Ed(Reader& in) {
  const uint8_t op = in.Next();
  const int x = op >> 6, y = (op >> 3) & 7, z = op & 7, p = y >> 1, q = y & 1;
  static const char* const kPairs[4] = {"BC", "DE", "HL", "SP"};
  static const char* const kRegs[8] = {"B", "C", "D", "E", "H", "L", "(HL)", "A"};
  if (x == 1) {
    switch (z) {
      case 0: return y == 6 ? "IN (C)" : std::string("IN ") + kRegs[y] + ",(C)";
      case 1: return y == 6 ? "OUT (C),0" : std::string("OUT (C),") + kRegs[y];
      case 2: return std::string(q ? "ADC HL," : "SBC HL,") + kPairs[p];
      case 3: {
        const int nn = in.Word();
        return q ? std::string("LD ") + kPairs[p] + ",(" + Hex4(nn) + ")"
                 : "LD (" + Hex4(nn) + ")," + kPairs[p];
      }
      case 4: return "NEG";
      case 5: return y == 1 ? "RETI" : "RETN";
      case 6: {
        static const char* const kModes[4] = {"IM 0", "IM 0", "IM 1", "IM 2"};
        return kModes[y & 3];
      }
      default: {
        static const char* const kMisc[8] = {"LD I,A", "LD R,A", "LD A,I", "LD A,R", "RRD", "RLD", "NOP", "NOP"};
        return kMisc[y];
      }
    }
  }
  if (x == 2 && z <= 3 && y >= 4) {
    static const char* const kBlock[4][4] = {{"LDI", "CPI", "INI", "OUTI"},
                                             {"LDD", "CPD", "IND", "OUTD"},
                                             {"LDIR", "CPIR", "INIR", "OTIR"},
                                             {"LDDR", "CPDR", "INDR", "OTDR"}};
    return kBlock[y - 4][z];
  }
  return "NOP";
}

std::string Main(Reader& in, Names& n) {
  uint8_t op = in.Next();
  if (op == 0xDD || op == 0xFD) {
    n.hl = op == 0xDD ? "IX" : "IY";
    n.h = n.hl + "H";
    n.l = n.hl + "L";
    n.indexed = true;
    op = in.Next();
    if (op == 0xCB) {
      n.displacement = static_cast<int8_t>(in.Next());
      return Cb(in, n, true);
    }
  }
  if (op == 0xCB) return Cb(in, n, false);
  if (op == 0xED) return Ed(in);
  const int x = op >> 6, y = (op >> 3) & 7, z = op & 7, p = y >> 1, q = y & 1;
  // An operand (HL) under a prefix reads its displacement first; then H and
  // L in the same instruction stay H and L.
  auto reg = [&](int r) {
    if (r == 6 && n.indexed) {
      n.displacement = static_cast<int8_t>(in.Next());
      return n.Memory();
    }
    return n.Reg(r);
  };
  auto plainIfMemory = [&](int r, int other) {
    static const char* const kPlain[8] = {"B", "C", "D", "E", "H", "L", "(HL)", "A"};
    return other == 6 && n.indexed ? std::string(kPlain[r]) : n.Reg(r);
  };
  auto relative = [&]() { const int e = static_cast<int8_t>(in.Next()); return Hex4(in.address + in.length + e); };
  switch (x) {
    case 0:
      switch (z) {
        case 0:
          if (y == 0) return "NOP";
          if (y == 1) return "EX AF,AF'";
          if (y == 2) return "DJNZ " + relative();
          if (y == 3) return "JR " + relative();
          return std::string("JR ") + kConditions[y - 4] + "," + relative();
        case 1:
          if (q) return "ADD " + n.hl + "," + n.Pair(p);
          return "LD " + n.Pair(p) + "," + Hex4(in.Word());
        case 2: {
          static const char* const kTo[4] = {"(BC)", "(DE)", "", ""};
          if (p < 2) return q ? std::string("LD A,") + kTo[p] : std::string("LD ") + kTo[p] + ",A";
          const std::string at = "(" + Hex4(in.Word()) + ")";
          if (p == 2) return q ? "LD " + n.hl + "," + at : "LD " + at + "," + n.hl;
          return q ? "LD A," + at : "LD " + at + ",A";
        }
        case 3: return std::string(q ? "DEC " : "INC ") + n.Pair(p);
        case 4: return "INC " + reg(y);
        case 5: return "DEC " + reg(y);
        case 6: {
          const std::string target = reg(y);
          return "LD " + target + "," + Hex2(in.Next());
        }
        default: return kAccOps[y];
      }
    case 1:
      if (y == 6 && z == 6) return "HALT";
      if (y == 6) return "LD " + reg(6) + "," + plainIfMemory(z, 6);
      if (z == 6) return "LD " + plainIfMemory(y, 6) + "," + reg(6);
      return "LD " + n.Reg(y) + "," + n.Reg(z);
    case 2: return kAlu[y] + (z == 6 ? reg(6) : n.Reg(z));
    default:
      switch (z) {
        case 0: return std::string("RET ") + kConditions[y];
        case 1:
          if (!q) return "POP " + n.Pair2(p);
          if (p == 0) return "RET";
          if (p == 1) return "EXX";
          if (p == 2) return "JP (" + n.hl + ")";
          return "LD SP," + n.hl;
        case 2: return std::string("JP ") + kConditions[y] + "," + Hex4(in.Word());
        case 3:
          switch (y) {
            case 0: return "JP " + Hex4(in.Word());
            case 2: return "OUT (" + Hex2(in.Next()) + "),A";
            case 3: return "IN A,(" + Hex2(in.Next()) + ")";
            case 4: return "EX (SP)," + n.hl;
            case 5: return "EX DE,HL";
            case 6: return "DI";
            default: return "EI";
          }
        case 4: return std::string("CALL ") + kConditions[y] + "," + Hex4(in.Word());
        case 5:
          if (!q) return "PUSH " + n.Pair2(p);
          return "CALL " + Hex4(in.Word());  // p 0; the prefixes were taken above
        case 6: return kAlu[y] + Hex2(in.Next());
        default: return "RST " + Hex2(y * 8);
      }
  }
}

}  // namespace

int Z80Disassemble(uint16_t address, std::string* text) {
  Reader in{address};
  Names names{"HL", "H", "L"};
  *text = Main(in, names);
  return in.length;
}
