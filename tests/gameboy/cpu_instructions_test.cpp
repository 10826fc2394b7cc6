// The instruction set: loads, stack, jumps, 16-bit arithmetic, rotates, the
// CB group and the undefined opcodes, each on a few bytes of code in work RAM.
#include <functional>
#include <vector>

#include "cpu_harness.h"

namespace {

using namespace gbtest;

constexpr uint8_t Z = 0x80, N = 0x40, H = 0x20, C = 0x10;

class Instructions : public Machine {
 protected:
  void SetUp() override { ASSERT_TRUE(Boot(Cart())); }

  // Lays code at 0xC000 and runs it: one instruction per cycle of budget
  // when budget is 1.
  static void RunAt(const std::vector<uint8_t>& code, int budget = 1) {
    for (size_t i = 0; i < code.size(); ++i) GbWriteByte(static_cast<uint16_t>(0xC000 + i), code[i]);
    gb.cpu.pc = 0xC000;
    GbCpuRun(budget);
  }
};

struct Case {
  const char* name;
  std::vector<uint8_t> code;
  std::function<void()> before;
  std::function<void()> check;
  int budget = 1;  // one instruction
};

TEST_F(Instructions, TableOfSingleInstructions) {
  const Case cases[] = {
      {"LD BC,nn", {0x01, 0x34, 0x12}, [] {}, [] { EXPECT_EQ(Bc(), 0x1234); EXPECT_EQ(gb.cpu.pc, 0xC003); }},
      {"LD SP,nn", {0x31, 0xF0, 0xDF}, [] {}, [] { EXPECT_EQ(gb.cpu.sp, 0xDFF0); }},
      {"LD (BC),A", {0x02}, [] { gb.cpu.b = 0xD1; gb.cpu.c = 0x23; gb.cpu.a = 0x5A; },
       [] { EXPECT_EQ(GbReadByte(0xD123), 0x5A); }},
      {"LD A,(DE)", {0x1A}, [] { gb.cpu.d = 0xC1; gb.cpu.e = 0x00; GbWriteByte(0xC100, 0x77); },
       [] { EXPECT_EQ(gb.cpu.a, 0x77); }},
      {"LD (HL+),A", {0x22}, [] { SetHl(0xC1FF); gb.cpu.a = 9; },
       [] { EXPECT_EQ(GbReadByte(0xC1FF), 9); EXPECT_EQ(Hl(), 0xC200); }},
      {"LD A,(HL-)", {0x3A}, [] { SetHl(0xC200); GbWriteByte(0xC200, 0x42); },
       [] { EXPECT_EQ(gb.cpu.a, 0x42); EXPECT_EQ(Hl(), 0xC1FF); }},
      {"INC BC wraps, no flags", {0x03}, [] { gb.cpu.b = gb.cpu.c = 0xFF; gb.cpu.f = 0x50; },
       [] { EXPECT_EQ(Bc(), 0); EXPECT_EQ(gb.cpu.f, 0x50); }},
      {"DEC SP wraps", {0x3B}, [] { gb.cpu.sp = 0; }, [] { EXPECT_EQ(gb.cpu.sp, 0xFFFF); }},
      {"LD (HL),n", {0x36, 0xAB}, [] { SetHl(0xC300); }, [] { EXPECT_EQ(GbReadByte(0xC300), 0xAB); }},
      {"RLCA clears Z", {0x07}, [] { gb.cpu.a = 0x80; gb.cpu.f = Z | N | H; },
       [] { EXPECT_EQ(gb.cpu.a, 0x01); EXPECT_EQ(gb.cpu.f, C); }},
      {"RRCA", {0x0F}, [] { gb.cpu.a = 0x01; gb.cpu.f = 0; },
       [] { EXPECT_EQ(gb.cpu.a, 0x80); EXPECT_EQ(gb.cpu.f, C); }},
      {"RLA through carry", {0x17}, [] { gb.cpu.a = 0x80; gb.cpu.f = 0; },
       [] { EXPECT_EQ(gb.cpu.a, 0x00); EXPECT_EQ(gb.cpu.f, C); }},
      {"RRA through carry", {0x1F}, [] { gb.cpu.a = 0x02; gb.cpu.f = C; },
       [] { EXPECT_EQ(gb.cpu.a, 0x81); EXPECT_EQ(gb.cpu.f, 0); }},
      {"LD (nn),SP", {0x08, 0x00, 0xC4}, [] { gb.cpu.sp = 0xBEEF; },
       [] { EXPECT_EQ(GbReadByte(0xC400), 0xEF); EXPECT_EQ(GbReadByte(0xC401), 0xBE); }},
      {"ADD HL,BC half carry from bit 11, Z kept", {0x09},
       [] { SetHl(0x0FFF); gb.cpu.b = 0; gb.cpu.c = 1; gb.cpu.f = Z | N; },
       [] { EXPECT_EQ(Hl(), 0x1000); EXPECT_EQ(gb.cpu.f, Z | H); }},
      {"ADD HL,HL carry from bit 15", {0x29}, [] { SetHl(0x8000); gb.cpu.f = 0; },
       [] { EXPECT_EQ(Hl(), 0x0000); EXPECT_EQ(gb.cpu.f, C); }},
      {"ADD HL,SP", {0x39}, [] { SetHl(0x1234); gb.cpu.sp = 0x0F0F; gb.cpu.f = C; },
       [] { EXPECT_EQ(Hl(), 0x2143); EXPECT_EQ(gb.cpu.f, H); }},
      {"CPL", {0x2F}, [] { gb.cpu.a = 0x35; gb.cpu.f = Z | C; },
       [] { EXPECT_EQ(gb.cpu.a, 0xCA); EXPECT_EQ(gb.cpu.f, Z | N | H | C); }},
      {"SCF", {0x37}, [] { gb.cpu.f = Z | N | H; }, [] { EXPECT_EQ(gb.cpu.f, Z | C); }},
      {"CCF", {0x3F}, [] { gb.cpu.f = N | H | C; }, [] { EXPECT_EQ(gb.cpu.f, 0); }},
      {"JR forward", {0x18, 0x05}, [] {}, [] { EXPECT_EQ(gb.cpu.pc, 0xC007); }},
      {"JR backward", {0x18, 0xFE}, [] {}, [] { EXPECT_EQ(gb.cpu.pc, 0xC000); }},
      {"JR Z not taken", {0x28, 0x10}, [] { gb.cpu.f = 0; }, [] { EXPECT_EQ(gb.cpu.pc, 0xC002); }},
      {"JR C taken", {0x38, 0x10}, [] { gb.cpu.f = C; }, [] { EXPECT_EQ(gb.cpu.pc, 0xC012); }},
      {"JP nn", {0xC3, 0x50, 0xC1}, [] {}, [] { EXPECT_EQ(gb.cpu.pc, 0xC150); }},
      {"JP NC taken", {0xD2, 0x50, 0xC1}, [] { gb.cpu.f = 0; }, [] { EXPECT_EQ(gb.cpu.pc, 0xC150); }},
      {"JP NZ not taken", {0xC2, 0x50, 0xC1}, [] { gb.cpu.f = Z; }, [] { EXPECT_EQ(gb.cpu.pc, 0xC003); }},
      {"JP (HL)", {0xE9}, [] { SetHl(0x4321); }, [] { EXPECT_EQ(gb.cpu.pc, 0x4321); }},
      {"CALL nn pushes the next address", {0xCD, 0x00, 0xC2}, [] { gb.cpu.sp = 0xD000; },
       [] {
         EXPECT_EQ(gb.cpu.pc, 0xC200);
         EXPECT_EQ(gb.cpu.sp, 0xCFFE);
         EXPECT_EQ(GbReadWord(0xCFFE), 0xC003);
       }},
      {"CALL Z not taken", {0xCC, 0x00, 0xC2}, [] { gb.cpu.sp = 0xD000; gb.cpu.f = 0; },
       [] { EXPECT_EQ(gb.cpu.pc, 0xC003); EXPECT_EQ(gb.cpu.sp, 0xD000); }},
      {"RET", {0xC9}, [] { gb.cpu.sp = 0xCFFE; GbWriteWord(0xCFFE, 0x1234); },
       [] { EXPECT_EQ(gb.cpu.pc, 0x1234); EXPECT_EQ(gb.cpu.sp, 0xD000); }},
      {"RET NC not taken", {0xD0}, [] { gb.cpu.sp = 0xCFFE; gb.cpu.f = C; },
       [] { EXPECT_EQ(gb.cpu.pc, 0xC001); EXPECT_EQ(gb.cpu.sp, 0xCFFE); }},
      {"RST 28", {0xEF}, [] { gb.cpu.sp = 0xD000; },
       [] { EXPECT_EQ(gb.cpu.pc, 0x0028); EXPECT_EQ(GbReadWord(0xCFFE), 0xC001); }},
      {"PUSH AF pushes F with its low nibble 0", {0xF5}, [] { gb.cpu.sp = 0xD000; gb.cpu.a = 0x12; gb.cpu.f = 0xB0; },
       [] { EXPECT_EQ(GbReadByte(0xCFFE), 0xB0); EXPECT_EQ(GbReadByte(0xCFFF), 0x12); }},
      {"PUSH AF then POP BC", {0xF5, 0xC1}, [] { gb.cpu.sp = 0xD000; gb.cpu.a = 0x34; gb.cpu.f = Z | C; },
       [] { EXPECT_EQ(Bc(), 0x3490); EXPECT_EQ(gb.cpu.sp, 0xD000); }, 20},
      {"POP AF clears the low nibble", {0xF1}, [] { gb.cpu.sp = 0xCFFE; GbWriteWord(0xCFFE, 0x12FF); },
       [] { EXPECT_EQ(gb.cpu.a, 0x12); EXPECT_EQ(gb.cpu.f, 0xF0); }},
      {"PUSH BC then POP DE", {0xC5, 0xD1}, [] { gb.cpu.sp = 0xD000; gb.cpu.b = 0xAB; gb.cpu.c = 0xCD; },
       [] { EXPECT_EQ(De(), 0xABCD); EXPECT_EQ(gb.cpu.sp, 0xD000); }, 20},
      {"EX (SP),HL", {0xE3}, [] { gb.cpu.sp = 0xCFFE; GbWriteWord(0xCFFE, 0x5566); SetHl(0x7788); },
       [] { EXPECT_EQ(Hl(), 0x5566); EXPECT_EQ(GbReadWord(0xCFFE), 0x7788); }},
      {"ADD SP,e clears Z and N", {0xE8, 0xFE}, [] { gb.cpu.sp = 0x0001; gb.cpu.f = Z | N; },
       [] { EXPECT_EQ(gb.cpu.sp, 0xFFFF); EXPECT_EQ(gb.cpu.f, 0); }},
      {"LD HL,SP+e leaves SP", {0xF8, 0x80}, [] { gb.cpu.sp = 0xD000; gb.cpu.f = H | C; },
       [] { EXPECT_EQ(Hl(), 0xCF80); EXPECT_EQ(gb.cpu.sp, 0xD000); EXPECT_EQ(gb.cpu.f, 0); }},
      {"LD SP,HL", {0xF9}, [] { SetHl(0xC800); }, [] { EXPECT_EQ(gb.cpu.sp, 0xC800); }},
      {"LD (nn),A", {0xEA, 0x10, 0xD0}, [] { gb.cpu.a = 0x3C; }, [] { EXPECT_EQ(GbReadByte(0xD010), 0x3C); }},
      {"LD A,(nn)", {0xFA, 0x80, 0xFF}, [] { GbWriteByte(0xFF80, 0x99); }, [] { EXPECT_EQ(gb.cpu.a, 0x99); }},
      {"LDH (n),A", {0xE0, 0x90}, [] { gb.cpu.a = 0x61; }, [] { EXPECT_EQ(GbReadByte(0xFF90), 0x61); }},
      {"LDH A,(n)", {0xF0, 0x91}, [] { GbWriteByte(0xFF91, 0x62); }, [] { EXPECT_EQ(gb.cpu.a, 0x62); }},
      {"LD (C),A", {0xE2}, [] { gb.cpu.c = 0x92; gb.cpu.a = 0x63; }, [] { EXPECT_EQ(GbReadByte(0xFF92), 0x63); }},
      {"LD A,(C)", {0xF2}, [] { gb.cpu.c = 0x93; GbWriteByte(0xFF93, 0x64); }, [] { EXPECT_EQ(gb.cpu.a, 0x64); }},
      {"DI", {0xF3}, [] { gb.cpu.ime = 1; }, [] { EXPECT_EQ(gb.cpu.ime, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetMachine();
    c.before();
    RunAt(c.code, c.budget);
    c.check();
  }
}

// ADD SP,e and LD HL,SP+e: the sum is SP plus the signed offset; H and C
// are the carries out of bits 3 and 7 when the offset byte is added, unsigned,
// to SP's low byte; Z and N are 0.
TEST_F(Instructions, StackPointerPlusOffsetFlags) {
  struct SpCase {
    uint16_t sp;
    uint8_t offset;
    uint16_t sum;
    uint8_t flags;
  } cases[] = {
      {0x0000, 0x01, 0x0001, 0},      {0x000F, 0x01, 0x0010, H},      {0x00F0, 0x10, 0x0100, C},
      {0x00FF, 0x01, 0x0100, H | C},  {0xFFFF, 0x01, 0x0000, H | C},  {0x0001, 0xFF, 0x0000, H | C},
      {0x1000, 0xFF, 0x0FFF, 0},      {0xD00F, 0x80, 0xCF8F, 0},      {0xD088, 0x88, 0xD010, H | C},
      {0xC0F8, 0x7F, 0xC177, H | C},  {0xC008, 0xF8, 0xC000, H | C},  {0x8000, 0x00, 0x8000, 0},
  };
  for (const SpCase& c : cases) {
    for (uint8_t opcode : {0xE8, 0xF8}) {
      SCOPED_TRACE(testing::Message() << std::hex << "op " << int(opcode) << " SP " << c.sp << " e " << int(c.offset));
      ResetMachine();
      gb.cpu.sp = c.sp;
      SetHl(0x5555);
      gb.cpu.f = Z | N | H | C;
      RunAt({opcode, c.offset});
      EXPECT_EQ(opcode == 0xE8 ? gb.cpu.sp : Hl(), c.sum);
      EXPECT_EQ(opcode == 0xE8 ? Hl() : gb.cpu.sp, opcode == 0xE8 ? 0x5555 : c.sp);
      EXPECT_EQ(gb.cpu.f, c.flags);
    }
  }
}

TEST_F(Instructions, LdRegisterToRegisterForEveryPair) {
  for (int dst = 0; dst < 8; ++dst) {
    for (int src = 0; src < 8; ++src) {
      if (dst == 6 && src == 6) continue;  // HALT
      ResetMachine();
      uint8_t* regs[8] = {&gb.cpu.b, &gb.cpu.c, &gb.cpu.d, &gb.cpu.e, &gb.cpu.h, &gb.cpu.l, nullptr, &gb.cpu.a};
      for (int i = 0; i < 8; ++i) {
        if (regs[i]) *regs[i] = static_cast<uint8_t>(0x10 + i);
      }
      gb.cpu.h = 0xD2;  // (HL) = 0xD215 in work RAM
      GbWriteByte(Hl(), 0x66);
      const uint8_t want = src == 6 ? 0x66 : *regs[src];
      RunAt({static_cast<uint8_t>(0x40 | dst << 3 | src)});
      const uint8_t got = dst == 6 ? GbReadByte(0xD215) : *regs[dst];
      EXPECT_EQ(got, want) << dst << "," << src;
    }
  }
}

TEST_F(Instructions, UndefinedOpcodesAreOneByteNoOperations) {
  for (uint8_t op : {0xD3, 0xDB, 0xDD, 0xE4, 0xEB, 0xEC, 0xED, 0xF4, 0xFC, 0xFD}) {
    ResetMachine();
    gb.cpu.f = 0xA0;
    const GbCpuState before = gb.cpu;
    RunAt({op, 0x3C});  // INC A would show if the byte after were skipped
    EXPECT_EQ(gb.cpu.pc, 0xC001) << int(op);
    EXPECT_EQ(gb.cpu.a, before.a) << int(op);
    EXPECT_EQ(gb.cpu.f, before.f) << int(op);
    EXPECT_EQ(gb.cpu.sp, before.sp) << int(op);
  }
}

// The CB rules, worked out per operation.
struct CbResult {
  uint8_t value;
  uint8_t f;
};

CbResult CbRule(uint8_t op, uint8_t v, uint8_t fin) {
  const int bit = (op >> 3) & 7;
  const bool cin = fin & C;
  auto shifted = [&](unsigned res, bool carry) {
    const uint8_t r = static_cast<uint8_t>(res);
    return CbResult{r, static_cast<uint8_t>((r == 0 ? Z : 0) | (carry ? C : 0))};
  };
  switch (op >> 6) {
    case 0:
      switch (bit) {
        case 0: return shifted((v << 1) | (v >> 7), v & 0x80);
        case 1: return shifted((v >> 1) | ((v & 1) << 7), v & 1);
        case 2: return shifted((v << 1) | (cin ? 1 : 0), v & 0x80);
        case 3: return shifted((v >> 1) | (cin ? 0x80 : 0), v & 1);
        case 4: return shifted(v << 1, v & 0x80);
        case 5: return shifted((v >> 1) | (v & 0x80), v & 1);
        case 6: return shifted(((v & 0xF) << 4) | (v >> 4), false);
        default: return shifted(v >> 1, v & 1);
      }
    case 1:
      return {v, static_cast<uint8_t>(((v >> bit) & 1 ? 0 : Z) | H | (fin & C))};
    case 2:
      return {static_cast<uint8_t>(v & ~(1 << bit)), fin};
    default:
      return {static_cast<uint8_t>(v | (1 << bit)), fin};
  }
}

TEST_F(Instructions, CbGroupOverEveryOperationOperandAndSomeValues) {
  for (int op = 0; op < 256; ++op) {
    const int code = op & 7;
    for (uint8_t v : {0x00, 0x01, 0x80, 0x81, 0x5A, 0xA5, 0xFF}) {
      for (uint8_t fin : {uint8_t{0}, uint8_t(Z | N | H | C)}) {
        ResetMachine();
        uint8_t* regs[8] = {&gb.cpu.b, &gb.cpu.c, &gb.cpu.d, &gb.cpu.e, &gb.cpu.h, &gb.cpu.l, nullptr, &gb.cpu.a};
        gb.cpu.h = 0xD0;
        gb.cpu.l = 0x40;
        if (code == 6) GbWriteByte(0xD040, v);
        else *regs[code] = v;
        gb.cpu.f = fin;
        RunAt({0xCB, static_cast<uint8_t>(op)});
        const uint8_t got = code == 6 ? GbReadByte(0xD040) : *regs[code];
        const CbResult want = CbRule(static_cast<uint8_t>(op), v, fin);
        ASSERT_EQ(got, want.value) << "CB " << op << " v=" << int(v) << " f=" << int(fin);
        ASSERT_EQ(gb.cpu.f, want.f) << "CB " << op << " v=" << int(v) << " f=" << int(fin);
        ASSERT_EQ(gb.cpu.pc, 0xC002);
      }
    }
  }
}

}  // namespace
