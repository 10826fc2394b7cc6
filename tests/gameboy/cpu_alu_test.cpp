// The ALU's results and flags over every operand pair and carry, checked
// against the flag rules worked out bit by bit here, and DAA over every A
// with every N / H / C.
#include "cpu_harness.h"

namespace {

using namespace gbtest;

constexpr uint8_t Z = 0x80, N = 0x40, H = 0x20, C = 0x10;

struct Expect {
  uint8_t a;
  uint8_t f;
};

// The rules, one flag at a time. `fin` is F before the instruction; the
// arithmetic operations keep its bits 0-3, the logical ones clear them.
Expect Rule(int op, unsigned a, unsigned v, uint8_t fin) {
  const unsigned cin = (op == 1 || op == 3) && (fin & C) ? 1 : 0;
  unsigned res = a;
  bool z = false, n = false, h = false, c = false;
  switch (op) {
    case 0: case 1:
      res = (a + v + cin) & 0xFF;
      h = (a & 0xF) + (v & 0xF) + cin > 0xF;
      c = a + v + cin > 0xFF;
      break;
    case 2: case 3: case 7:
      res = (a - v - cin) & 0xFF;
      n = true;
      h = (a & 0xF) < (v & 0xF) + cin;
      c = a < v + cin;
      break;
    case 4: res = a & v; h = true; break;
    case 5: res = a ^ v; break;
    case 6: res = a | v; break;
  }
  z = res == 0;
  const uint8_t low = op == 4 || op == 5 || op == 6 ? 0 : (fin & 0x0F);
  const uint8_t f = static_cast<uint8_t>((z ? Z : 0) | (n ? N : 0) | (h ? H : 0) | (c ? C : 0) | low);
  return {static_cast<uint8_t>(op == 7 ? a : res), f};
}

class Alu : public Machine {
 protected:
  void SetUp() override {
    // ADD A,B ... CP B at 0x0100, 0x0101, ...; the immediate forms after.
    Cart cart;
    for (int op = 0; op < 8; ++op) {
      cart.bytes[0x100 + op] = static_cast<uint8_t>(0x80 + op * 8);      // op A,B
      cart.bytes[0x110 + op * 2] = static_cast<uint8_t>(0xC6 + op * 8);  // op A,n
    }
    ASSERT_TRUE(Boot(cart));
  }

  // One instruction from `pc` in a slice of one cycle.
  static void Step(uint16_t pc) {
    gb.cpu.pc = pc;
    GbCpuRun(1);
  }
};

TEST_F(Alu, EveryOperationOverAllOperandsAndCarries) {
  static const char* kNames[8] = {"ADD", "ADC", "SUB", "SBC", "AND", "XOR", "OR", "CP"};
  for (int op = 0; op < 8; ++op) {
    int failures = 0;
    for (unsigned a = 0; a < 256; ++a) {
      for (unsigned v = 0; v < 256; ++v) {
        for (uint8_t carry : {uint8_t{0}, C}) {
          // Vary the flags that must be overwritten and the low nibble that
          // the arithmetic keeps.
          const uint8_t fin = static_cast<uint8_t>(carry | ((a ^ v) & 0xE0) | (v & 0x0F));
          gb.cpu.a = static_cast<uint8_t>(a);
          gb.cpu.b = static_cast<uint8_t>(v);
          gb.cpu.f = fin;
          Step(static_cast<uint16_t>(0x100 + op));
          const Expect want = Rule(op, a, v, fin);
          if ((gb.cpu.a != want.a || gb.cpu.f != want.f) && ++failures <= 5) {
            ADD_FAILURE() << kNames[op] << " A=" << a << " v=" << v << " F=" << int(fin) << ": got A="
                          << int(gb.cpu.a) << " F=" << int(gb.cpu.f) << ", want A=" << int(want.a)
                          << " F=" << int(want.f);
          }
        }
      }
    }
    EXPECT_EQ(failures, 0) << kNames[op];
  }
}

TEST_F(Alu, ImmediateFormsMatchTheRegisterForms) {
  for (int op = 0; op < 8; ++op) {
    for (unsigned a : {0x00u, 0x0Fu, 0x80u, 0xFFu}) {
      for (unsigned v : {0x00u, 0x01u, 0x10u, 0xF1u, 0xFFu}) {
        const uint16_t at = static_cast<uint16_t>(0x110 + op * 2);
        gb.memoryImage[at + 1] = static_cast<uint8_t>(v);
        gb.cpu.a = static_cast<uint8_t>(a);
        gb.cpu.f = C;
        Step(at);
        const Expect want = Rule(op, a, v, C);
        EXPECT_EQ(gb.cpu.a, want.a) << op << " " << a << " " << v;
        EXPECT_EQ(gb.cpu.f, want.f) << op << " " << a << " " << v;
        EXPECT_EQ(gb.cpu.pc, at + 2);
      }
    }
  }
}

TEST_F(Alu, IncAndDecOverEveryValueKeepCarry) {
  // INC B at 0x0120, DEC B at 0x0121, INC (HL) at 0x0122, DEC (HL) at 0x0123.
  gb.memoryImage[0x120] = 0x04;
  gb.memoryImage[0x121] = 0x05;
  gb.memoryImage[0x122] = 0x34;
  gb.memoryImage[0x123] = 0x35;
  SetHl(0xC000);
  for (unsigned v = 0; v < 256; ++v) {
    for (uint8_t carry : {uint8_t{0}, C}) {
      const uint8_t inc = static_cast<uint8_t>(v + 1), dec = static_cast<uint8_t>(v - 1);
      const uint8_t incF = static_cast<uint8_t>(carry | (inc == 0 ? Z : 0) | ((v & 0xF) == 0xF ? H : 0));
      const uint8_t decF = static_cast<uint8_t>(carry | N | (dec == 0 ? Z : 0) | ((v & 0xF) == 0 ? H : 0));
      for (uint16_t at : {0x120, 0x122}) {
        gb.cpu.b = static_cast<uint8_t>(v);
        GbWriteByte(0xC000, static_cast<uint8_t>(v));
        gb.cpu.f = static_cast<uint8_t>(carry | 0xE0);
        Step(at);
        EXPECT_EQ(at == 0x120 ? gb.cpu.b : GbReadByte(0xC000), inc) << v;
        EXPECT_EQ(gb.cpu.f, incF) << "INC " << v;
      }
      for (uint16_t at : {0x121, 0x123}) {
        gb.cpu.b = static_cast<uint8_t>(v);
        GbWriteByte(0xC000, static_cast<uint8_t>(v));
        gb.cpu.f = carry;
        Step(at);
        EXPECT_EQ(at == 0x121 ? gb.cpu.b : GbReadByte(0xC000), dec) << v;
        EXPECT_EQ(gb.cpu.f, decF) << "DEC " << v;
      }
    }
  }
}

// DAA as the rule reads: a correction of 6 for the low digit, then 0x60 for
// the high digit judged on the corrected value, subtracted after a
// subtraction (N) and added otherwise; a correction that runs below zero wraps
// in sixteen bits.
// The console's decimal adjust, by the size of its correction: after an
// addition 0x06 for a half carry or a low digit past 9 and 0x60 (with carry)
// for a carry or A past 0x99, both judged on A as it was; after a
// subtraction 0x06 for H and 0x60 for C, taken away, C kept.
Expect DaaRule(unsigned a, uint8_t fin) {
  const bool n = fin & N, h = fin & H, c = fin & C;
  unsigned correction = 0;
  bool carry = c;
  if (n) {
    correction = (h ? 0x06 : 0) + (c ? 0x60 : 0);
  } else {
    if (h || (a & 0x0F) > 9) correction += 0x06;
    if (c || a > 0x99) {
      correction += 0x60;
      carry = true;
    }
  }
  const uint8_t res = static_cast<uint8_t>(n ? a - correction : a + correction);
  return {res, static_cast<uint8_t>((n ? N : 0) | (carry ? C : 0) | (res == 0 ? Z : 0))};
}

TEST_F(Alu, DaaOverEveryAccumulatorAndFlagCombination) {
  gb.memoryImage[0x130] = 0x27;
  for (unsigned a = 0; a < 256; ++a) {
    for (unsigned flags = 0; flags < 8; ++flags) {
      const uint8_t fin = static_cast<uint8_t>((flags & 1 ? N : 0) | (flags & 2 ? H : 0) |
                                               (flags & 4 ? C : 0) | (a & 0x80 ? Z : 0));
      gb.cpu.a = static_cast<uint8_t>(a);
      gb.cpu.f = fin;
      Step(0x130);
      const Expect want = DaaRule(a, fin);
      EXPECT_EQ(gb.cpu.a, want.a) << "A=" << a << " F=" << int(fin);
      EXPECT_EQ(gb.cpu.f, want.f) << "A=" << a << " F=" << int(fin);
    }
  }
}

// On valid decimal operands ADD / SUB followed by DAA is decimal arithmetic.
TEST_F(Alu, DaaAfterDecimalAddAndSubtractGivesDecimalResults) {
  // ADD A,B; DAA at 0x0140 and SUB A,B; DAA at 0x0142.
  gb.memoryImage[0x140] = 0x80;
  gb.memoryImage[0x141] = 0x27;
  gb.memoryImage[0x142] = 0x90;
  gb.memoryImage[0x143] = 0x27;
  auto bcd = [](int x) { return static_cast<uint8_t>((x / 10) << 4 | (x % 10)); };
  for (int x = 0; x < 100; ++x) {
    for (int y = 0; y < 100; ++y) {
      gb.cpu.a = bcd(x);
      gb.cpu.b = bcd(y);
      gb.cpu.f = 0;
      gb.cpu.pc = 0x140;
      GbCpuRun(8);
      ASSERT_EQ(gb.cpu.a, bcd((x + y) % 100)) << x << "+" << y;
      ASSERT_EQ((gb.cpu.f & C) != 0, x + y >= 100) << x << "+" << y;
      gb.cpu.a = bcd(x);
      gb.cpu.b = bcd(y);
      gb.cpu.f = 0;
      gb.cpu.pc = 0x142;
      GbCpuRun(8);
      ASSERT_EQ(gb.cpu.a, bcd((x - y + 100) % 100)) << x << "-" << y;
      ASSERT_EQ((gb.cpu.f & C) != 0, x < y) << x << "-" << y;
    }
  }
}

TEST_F(Alu, DaaCasesOfTheConsole) {
  struct Case {
    uint8_t a, f, wantA, wantF;
  } cases[] = {
      {0x9A, 0x00, 0x00, Z | C},       // 0x9A -> 0x00 with carry
      {0x0F, N | H, 0x09, N},          // after a subtraction with half borrow
      {0x00, N | H, 0xFA, N},          // only H decides: no 0x60, C stays clear
      {0x00, N | C, 0xA0, N | C},      // C kept after a subtraction
      {0x9A, N, 0x9A, N},              // A alone never adjusts after a subtraction
      {0x99, H, 0x9F, 0x00},           // 0x99 is not past 0x99: no carry
      {0xFF, 0x00, 0x65, C},           // both corrections judged on A as it was
      {0x45, 0x00, 0x45, 0x00},
  };
  gb.memoryImage[0x130] = 0x27;
  for (const Case& c : cases) {
    gb.cpu.a = c.a;
    gb.cpu.f = c.f;
    Step(0x130);
    EXPECT_EQ(gb.cpu.a, c.wantA) << int(c.a);
    EXPECT_EQ(gb.cpu.f, c.wantF) << int(c.a);
  }
}

}  // namespace
