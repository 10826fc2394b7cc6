// The serial port and the joypad interrupt as a program sees them: a
// transfer on the console's clock ends after eight bit times with SB 0xFF
// (nobody at the other end), SC bit 7 clear and the serial interrupt asked
// for; one on the partner's clock waits; the partner's byte comes in through
// the link hook. A selected joypad line falling asks for the joypad
// interrupt.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/machine_face.h"
#include "tests/gameboy/cpu_harness.h"
#include "tests/gameboy/gb_cartridge_builder.h"

namespace {

using namespace gbtest;

class Serial : public Machine {
 protected:
  // A program of NOPs in work RAM, so the processor only counts cycles.
  void Start(uint8_t cgbFlag) {
    ASSERT_TRUE(Boot(Cart(0x8000, 0x00, 0, 0, cgbFlag)));
    for (int i = 0; i < 0x1000; i++) gb.memoryImage[0xC000 + i] = 0x00;
    gb.cpu.pc = 0xC000;
    gb.interruptFlags = 0;
  }
  static void Run(int cycles) {
    for (; cycles > 0; cycles -= 16) {
      if (gb.cpu.pc >= 0xCF00) gb.cpu.pc = 0xC000;
      GbCpuRun(16);
    }
  }
};

TEST_F(Serial, ATransferOnTheConsolesClockEndsAfterEightBitTimes) {
  struct Case {
    const char* name;
    uint8_t cgbFlag, sc;
    bool doubleSpeed;
    int cycles;     // processor cycles at normal speed that the transfer takes
    uint8_t scIdle;  // SC read back once it has ended
  } cases[] = {
      {"monochrome game", 0x00, 0x81, false, 4096, 0x7F},
      {"monochrome game, bit 1 is no fast clock", 0x00, 0x83, false, 4096, 0x7F},
      {"colour game", 0x80, 0x81, false, 4096, 0x7D},
      {"colour game, fast clock", 0x80, 0x83, false, 128, 0x7F},
      {"colour game, double speed", 0x80, 0x81, true, 2048, 0x7D},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.cgbFlag);
    if (c.doubleSpeed) gb.speedFactor = 2;
    GbWriteByte(0xFF01, 0x5A);
    GbWriteByte(0xFF02, c.sc);
    EXPECT_EQ(GbReadByte(0xFF02), c.scIdle | 0x80);  // under way
    Run(c.cycles - 16);
    EXPECT_EQ(GbReadByte(0xFF02) & 0x80, 0x80) << "ended early";
    EXPECT_EQ(gb.interruptFlags & 0x08, 0);
    EXPECT_NE(GbReadByte(0xFF01), 0x5A) << "the bits shift as they go";
    Run(16);
    EXPECT_EQ(GbReadByte(0xFF02), c.scIdle);
    EXPECT_EQ(GbReadByte(0xFF01), 0xFF);
    EXPECT_EQ(gb.interruptFlags & 0x08, 0x08);
  }
}

uint8_t partnerSaw = 0;
uint8_t Partner(uint8_t sent) {
  partnerSaw = sent;
  return 0x3C;
}

TEST_F(Serial, ThePartnersClockWaitsAndItsByteComesIn) {
  Start(0x80);
  GbWriteByte(0xFF01, 0x42);
  GbWriteByte(0xFF02, 0x80);
  Run(100000);
  EXPECT_EQ(GbReadByte(0xFF02), 0xFC);  // still waiting
  EXPECT_EQ(GbReadByte(0xFF01), 0x42);
  EXPECT_EQ(gb.interruptFlags & 0x08, 0);
  GbSerialExternalByte(0x99);
  EXPECT_EQ(GbReadByte(0xFF02), 0x7C);
  EXPECT_EQ(GbReadByte(0xFF01), 0x99);
  EXPECT_EQ(gb.interruptFlags & 0x08, 0x08);

  // On the console's clock with a partner at the other end.
  GbSetSerialPartner(Partner);
  gb.interruptFlags = 0;
  GbWriteByte(0xFF01, 0x42);
  GbWriteByte(0xFF02, 0x81);
  Run(4096);
  EXPECT_EQ(partnerSaw, 0x42);
  EXPECT_EQ(GbReadByte(0xFF01), 0x3C);
  EXPECT_EQ(gb.interruptFlags & 0x08, 0x08);
  GbSetSerialPartner(nullptr);
}

// A game that sends a byte and waits for the serial interrupt goes on, and
// shows what came back (SB as the background's scroll).
TEST(SerialGame, AGameThatSendsAndWaitsGoesOn) {
  GbCartridge cart;
  GbCode handler(0x58);
  handler.Raw({0xF5}).LdFrom(0xC001).IncA().LdTo(0xC001).Raw({0xF1}).Reti();  // PUSH AF ... POP AF
  cart.Place(handler);
  GbCode code;
  code.Di().LdSp(0xFFFE).LdA(0x00).LdTo(0xC001);
  code.Io(0x0F, 0x00).Io(0xFF, 0x08).Io(0x01, 0x42).Io(0x02, 0x81).Ei();
  const uint16_t wait = code.Here();
  code.Halt().LdFrom(0xC001).Cp(0x00).JrZ(wait);
  code.LdhFrom(0x01).LdhTo(0x43).LdTo(0xC000).Spin();
  cart.Place(code);
  const MachineFace& face = FaceFor(Console::GameBoy);
  GameImage game;
  game.bytes = cart.image.data();
  game.size = cart.image.size();
  ASSERT_TRUE(face.load(game, nullptr));
  for (int i = 0; i < 2; i++) face.runFrame(0, PictureBuffer{}, SoundSink{});
  EXPECT_EQ(gb.memoryImage[0xC001], 1) << "the interrupt came once";
  EXPECT_EQ(gb.memoryImage[0xC000], 0xFF);
  EXPECT_EQ(gb.lcd.scx, 0xFF);
  face.end();
}

// A selected line that falls asks for the joypad interrupt; a line of the
// group not selected, or one let go, does not.
TEST(Joypad, ASelectedLineFallingAsksForTheInterrupt) {
  struct Case {
    const char* name;
    uint8_t p1;            // the groups selected (bits 5-4, 0 selects)
    uint32_t before, after;  // buttons held (PadBits order: 0x10 A, 0x01 up)
    bool asked;
  } cases[] = {
      {"A pressed, buttons selected", 0x10, 0, 0x10, true},
      {"A pressed, directions selected", 0x20, 0, 0x10, false},
      {"up pressed, directions selected", 0x20, 0, 0x01, true},
      {"A let go", 0x10, 0x10, 0, false},
      {"A held on", 0x10, 0x10, 0x10, false},
      {"B pressed with A held", 0x10, 0x10, 0x30, true},
      {"nothing selected", 0x30, 0, 0xFF, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Boot(Cart()));
    GbWriteByte(0xFF00, c.p1);
    GbUpdatePad(c.before);
    gb.interruptFlags = 0;
    GbUpdatePad(c.after);
    EXPECT_EQ((gb.interruptFlags & 0x10) != 0, c.asked);
    GbMachineClear();
  }
  // Selecting a group with a button held down makes its line fall too.
  ASSERT_TRUE(Boot(Cart()));
  GbWriteByte(0xFF00, 0x20);
  GbUpdatePad(0x10);
  gb.interruptFlags = 0;
  GbWriteByte(0xFF00, 0x10);
  EXPECT_EQ(gb.interruptFlags & 0x10, 0x10);
  GbMachineClear();
}

}  // namespace
