// The MBC3 clock: counting the machine's time, the latch, register writes,
// halt, the day carry, and the clock's way through the battery file and the
// save state, with the host's time given at each start.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/gameboy/gb_clock.h"
#include "core/gameboy/gb_save_state.h"
#include "core/gameboy/gb_machine.h"
#include "core/machine_face.h"
#include "tests/support/golden_files.h"
#include "tests/gameboy/cpu_harness.h"
#include "tests/gameboy/gb_cartridge_builder.h"

namespace {

// Time in the machine's cycles.
constexpr int64_t kSecond = kGbCyclesPerSecond;
constexpr int64_t kDay = 86400 * kSecond;
// 2026-12-24 13:45:30 UTC, the host's time at the tests' starts.
constexpr int64_t kChristmasEve = 20811 * 86400 + 13 * 3600 + 45 * 60 + 30;

// The machine's time passing.
void Pass(int64_t cycles) {
  for (; cycles > 0; cycles -= 1 << 30) GbClockCount(static_cast<uint32_t>(std::min<int64_t>(cycles, 1 << 30)));
}

struct Time {
  int seconds, minutes, hours, days;
  bool halt = false, carry = false;
  bool operator==(const Time&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Time& t) {
  return out << "day " << t.days << " " << t.hours << ":" << t.minutes << ":" << t.seconds << (t.halt ? " halt" : "")
             << (t.carry ? " carry" : "");
}

// The program's view through 0x4000-0x7FFF and 0xA000: register select,
// latch sequence, reads and writes.
void SelectRegister(uint8_t reg) { GbWriteByte(0x4000, reg); }

void Latch() {
  GbWriteByte(0x6000, 0x00);
  GbWriteByte(0x6000, 0x01);
}

uint8_t ReadRegister(uint8_t reg) {
  SelectRegister(reg);
  return GbReadByte(0xA000);
}

void WriteRegister(uint8_t reg, uint8_t v) {
  SelectRegister(reg);
  GbWriteByte(0xA000, v);
}

Time LatchedTime() {
  const uint8_t high = ReadRegister(0x0C);
  return {ReadRegister(0x08), ReadRegister(0x09), ReadRegister(0x0A), ReadRegister(0x0B) | (high & 1) << 8,
          (high & 0x40) != 0, (high & 0x80) != 0};
}

Time ReadClock() {
  Latch();
  return LatchedTime();
}

void SetClock(const Time& t) {
  WriteRegister(0x0C, 0x40);  // halted while it is set
  WriteRegister(0x08, static_cast<uint8_t>(t.seconds));
  WriteRegister(0x09, static_cast<uint8_t>(t.minutes));
  WriteRegister(0x0A, static_cast<uint8_t>(t.hours));
  WriteRegister(0x0B, static_cast<uint8_t>(t.days));
  WriteRegister(0x0C, static_cast<uint8_t>((t.days >> 8) | (t.halt ? 0x40 : 0) | (t.carry ? 0x80 : 0)));
}

class Clock : public gbtest::Machine {
 protected:
  void SetUp() override {
    const gbtest::Cart cart(0x40000, 0x10, 3, 3);  // MBC3, clock, 32 KB RAM
    ASSERT_TRUE(GbMachineLoad(cart.bytes.data(), cart.bytes.size(), kChristmasEve));
    GbWriteByte(0x0000, 0x0A);
  }
};

TEST_F(Clock, ANewCartridgeStartsAtTheUtcTimeOfDayOnDayZero) {
  EXPECT_EQ(ReadClock(), (Time{30, 45, 13, 0, false, false}));
}

TEST_F(Clock, ReadsShowTheLatchedClockUntilTheNextZeroThenOne) {
  Latch();
  Pass(5 * kSecond);
  EXPECT_EQ(LatchedTime().seconds, 30);
  GbWriteByte(0x6000, 0x01);  // 1 without a 0 before it: no latch
  EXPECT_EQ(LatchedTime().seconds, 30);
  GbWriteByte(0x6000, 0x00);
  EXPECT_EQ(LatchedTime().seconds, 30);  // 0 alone: no latch
  GbWriteByte(0x6000, 0x01);
  EXPECT_EQ(LatchedTime().seconds, 35);
  GbWriteByte(0x6000, 0x02);  // anything but 1 after the 0 does not latch
  Pass(5 * kSecond);
  GbWriteByte(0x6000, 0x00);
  GbWriteByte(0x6000, 0x02);
  EXPECT_EQ(LatchedTime().seconds, 35);
}

TEST_F(Clock, CountsSecondsMinutesHoursAndDaysOfTheMachinesTime) {
  struct Step {
    int64_t advance;
    Time want;
  } steps[] = {
      {kSecond - 1, {30, 45, 13, 0, false, false}},  // one cycle short of a second
      {1, {31, 45, 13, 0, false, false}},
      {29 * kSecond, {0, 46, 13, 0, false, false}},
      {14 * 60 * kSecond, {0, 0, 14, 0, false, false}},
      {10 * 3600 * kSecond, {0, 0, 0, 1, false, false}},
      {255 * kDay, {0, 0, 0, 256, false, false}},  // day bit 8 in register 0x0C
      {3 * kDay + 5 * kSecond, {5, 0, 0, 259, false, false}},
  };
  for (const Step& s : steps) {
    Pass(s.advance);
    EXPECT_EQ(ReadClock(), s.want);
  }
}

TEST_F(Clock, FramesCountTheClockAsTheLinesPass) {
  // 155 lines of 456 cycles a frame: 59 frames are short of a second, 60 are past it.
  for (int frame = 0; frame < 59; frame++)
    for (int line = 0; line < 155; line++) GbLineStep();
  EXPECT_EQ(ReadClock().seconds, 30);
  for (int line = 0; line < 155; line++) GbLineStep();
  EXPECT_EQ(ReadClock().seconds, 31);
}

TEST_F(Clock, WritesSetTheRunningClockAndSecondsRestartTheSecond) {
  Pass(kSecond * 7 / 10);
  WriteRegister(0x08, 10);
  WriteRegister(0x09, 20);
  WriteRegister(0x0A, 5);
  WriteRegister(0x0B, 0x34);
  WriteRegister(0x0C, 0x01);
  EXPECT_EQ(ReadClock(), (Time{10, 20, 5, 0x134, false, false}));
  Pass(kSecond - 1);
  EXPECT_EQ(ReadClock().seconds, 10);  // the second began with the write
  Pass(1);
  EXPECT_EQ(ReadClock().seconds, 11);
  // Minutes written leave the second running.
  Pass(kSecond / 2);
  WriteRegister(0x09, 40);
  Pass(kSecond / 2);
  EXPECT_EQ(ReadClock(), (Time{12, 40, 5, 0x134, false, false}));
  // The latched copy is not what writes change.
  WriteRegister(0x08, 50);
  EXPECT_EQ(LatchedTime().seconds, 12);
  EXPECT_EQ(ReadClock().seconds, 50);
  // Bits the registers do not have are dropped.
  WriteRegister(0x08, 0xC5);
  WriteRegister(0x0A, 0xE3);
  WriteRegister(0x0C, 0x3E);
  EXPECT_EQ(ReadClock(), (Time{5, 40, 3, 0x34, false, false}));
}

TEST_F(Clock, HaltStopsTheClockAndReleasingItGoesOnFromThere) {
  SetClock({0, 0, 12, 3, false, false});
  Pass(10 * kSecond);
  WriteRegister(0x0C, 0x40);
  EXPECT_EQ(ReadClock(), (Time{10, 0, 12, 3, true, false}));
  Pass(5 * kDay);
  EXPECT_EQ(ReadClock(), (Time{10, 0, 12, 3, true, false}));
  WriteRegister(0x0C, 0x00);
  Pass(2 * kSecond);
  EXPECT_EQ(ReadClock(), (Time{12, 0, 12, 3, false, false}));
}

TEST_F(Clock, AHaltedClockKeepsThePartOfTheSecondItHadRun) {
  SetClock({0, 0, 12, 3, false, false});
  Pass(kSecond * 3 / 4);
  WriteRegister(0x0C, 0x40);
  Pass(10 * kSecond);
  WriteRegister(0x0C, 0x00);
  Pass(kSecond / 4 - 1);
  EXPECT_EQ(ReadClock().seconds, 0);
  Pass(1);
  EXPECT_EQ(ReadClock().seconds, 1);
}

TEST_F(Clock, PastDay511TheCarryIsSetUntilTheProgramClearsIt) {
  SetClock({59, 59, 23, 511, false, false});
  Pass(kSecond);
  EXPECT_EQ(ReadClock(), (Time{0, 0, 0, 0, false, true}));
  Pass(600 * kDay);
  EXPECT_EQ(ReadClock(), (Time{0, 0, 0, 88, false, true}));
  WriteRegister(0x0C, 0x00);  // the program clears it
  EXPECT_EQ(ReadClock(), (Time{0, 0, 0, 88, false, false}));
  Pass(kDay);
  EXPECT_EQ(ReadClock(), (Time{0, 0, 0, 89, false, false}));
}

TEST_F(Clock, RegistersOutOfRangeCountToTheirTopBitsAndWrapWithoutCarry) {
  struct Case {
    Time start;
    int64_t seconds;
    Time want;
  } cases[] = {
      {{60, 10, 1, 0}, 1, {61, 10, 1, 0}},
      {{63, 10, 1, 0}, 1, {0, 10, 1, 0}},     // no minute carried
      {{59, 63, 1, 0}, 1, {0, 0, 1, 0}},      // minutes wrap, no hour carried
      {{59, 59, 31, 5}, 1, {0, 0, 0, 5}},     // hours wrap, no day carried
      {{59, 59, 24, 5}, 1, {0, 0, 25, 5}},
      {{62, 59, 23, 0}, 3, {1, 59, 23, 0}},
      {{62, 0, 0, 0}, 2 * 86400, {58, 59, 23, 1}},  // back in range, then counted whole
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start);
    GbClockRegs regs;
    regs.seconds = static_cast<uint8_t>(c.start.seconds);
    regs.minutes = static_cast<uint8_t>(c.start.minutes);
    regs.hours = static_cast<uint8_t>(c.start.hours);
    regs.dayLow = static_cast<uint8_t>(c.start.days);
    GbClockAdvance(&regs, static_cast<uint64_t>(c.seconds));
    EXPECT_EQ((Time{regs.seconds, regs.minutes, regs.hours, regs.dayLow | (regs.dayHigh & 1) << 8, false, false}),
              c.want);
  }
}

// The clock through the battery bytes and the states the machine hands over,
// each start at a host time of the test's.
class ClockFiles : public gbtest::Machine {
 protected:
  const MachineFace& face = FaceFor(Console::GameBoy);

  static GbCartridge ClockCartridge(uint8_t type = 0x10, uint8_t ramCode = 0x02) {
    GbCartridgeSpec spec;
    spec.title = "CLOCK";
    spec.cartType = type;
    spec.ramSizeCode = ramCode;
    spec.banks = 4;
    spec.romSizeCode = 1;
    GbCartridge cart(spec);
    GbCode code;
    code.Di().Spin();
    cart.Place(code);
    return cart;
  }

  // A start at host time `now` with the battery bytes kept so far.
  void StartClock(int64_t now, uint8_t type = 0x10, uint8_t ramCode = 0x02) {
    StartImage(ClockCartridge(type, ramCode).image, now);
  }
  void StartImage(const std::vector<uint8_t>& bytes, int64_t now) {
    image = bytes;
    GameImage game;
    game.bytes = image.data();
    game.size = image.size();
    game.battery = battery.empty() ? nullptr : battery.data();
    game.batteryBytes = battery.size();
    game.hostSeconds = now;
    ASSERT_TRUE(face.load(game, nullptr));
    GbWriteByte(0x0000, 0x0A);
  }
  // The game ends: its battery bytes are kept.
  void EndClock() {
    battery.assign(face.batteryBytes(), 0);
    ASSERT_TRUE(face.readBattery(battery.data()));
    face.end();
  }

  static uint64_t Word(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16) | static_cast<uint32_t>(b[at + 3]) << 24;
  }

  std::vector<uint8_t> image, battery;
};

TEST_F(ClockFiles, TheBatteryFileEndsWithTheClockTrailer) {
  StartClock(kChristmasEve);
  SetClock({7, 8, 9, 300, false, false});
  Pass(2 * kSecond);
  Latch();
  Pass(3 * kSecond + kSecond / 2);
  gb.cartRam[0] = 0x5A;
  EndClock();
  ASSERT_EQ(battery.size(), 0x2000u + 48u);
  EXPECT_EQ(battery[0], 0x5A);
  const uint32_t want[10] = {12, 8, 9, 300 & 0xFF, 1, 9, 8, 9, 300 & 0xFF, 1};  // running, then latched
  for (int i = 0; i < 10; i++) EXPECT_EQ(Word(battery, 0x2000 + 4 * i), want[i]) << i;
  // Saved at the host time the machine's time stands for: the start and the
  // whole seconds run since.
  const uint64_t savedAt = Word(battery, 0x2028) | static_cast<uint64_t>(Word(battery, 0x202C)) << 32;
  EXPECT_EQ(savedAt, static_cast<uint64_t>(kChristmasEve + 5));
}

TEST_F(ClockFiles, FourHundredDaysBetweenTwoRunsPassOnTheClock) {
  StartClock(kChristmasEve);
  SetClock({0, 30, 6, 200, false, false});
  gb.cartRam[0x1FFF] = 0x77;
  EndClock();
  StartClock(kChristmasEve + 400 * 86400 + 90);
  EXPECT_EQ(gb.cartRam[0x1FFF], 0x77);
  EXPECT_EQ(ReadClock(), (Time{30, 31, 6, 88, false, true}));  // day 600 is past 511
  WriteRegister(0x0C, 0x40);
  EndClock();
  // Halted when saved: the gap does not count.
  StartClock(kChristmasEve + 430 * 86400);
  EXPECT_EQ(ReadClock(), (Time{30, 31, 6, 88, true, false}));
}

TEST_F(ClockFiles, AHostClockBehindTheSaveMovesNothing) {
  StartClock(kChristmasEve);
  SetClock({0, 0, 0, 10, false, false});
  EndClock();
  StartClock(kChristmasEve - 86400);
  EXPECT_EQ(ReadClock(), (Time{0, 0, 0, 10, false, false}));
  Pass(3 * kSecond);
  EXPECT_EQ(ReadClock(), (Time{3, 0, 0, 10, false, false}));
}

TEST_F(ClockFiles, AFileWithoutTheTrailerStartsTheClockAsANewCartridge) {
  battery.assign(0x2000, 0x33);
  StartClock(kChristmasEve);
  EXPECT_EQ(gb.cartRam[0x1FFF], 0x33);
  EXPECT_EQ(ReadClock(), (Time{30, 45, 13, 0, false, false}));
}

TEST_F(ClockFiles, AShortTrailerWithA32BitTimeLoadsToo) {
  battery.assign(0x2000 + 44, 0);
  const uint32_t regs[10] = {1, 2, 3, 4, 0, 1, 2, 3, 4, 0};
  for (int i = 0; i < 10; i++) battery[0x2000 + 4 * i] = static_cast<uint8_t>(regs[i]);
  const uint32_t savedAt = static_cast<uint32_t>(kChristmasEve - 3600);
  for (int i = 0; i < 4; i++) battery[0x2028 + i] = static_cast<uint8_t>(savedAt >> (8 * i));
  StartClock(kChristmasEve);
  EXPECT_EQ(LatchedTime(), (Time{1, 2, 3, 4, false, false}));
  EXPECT_EQ(ReadClock(), (Time{1, 2, 4, 4, false, false}));  // an hour since the save
}

TEST_F(ClockFiles, AClockCartridgeWithoutRamKeepsTheTrailerAlone) {
  StartClock(kChristmasEve, 0x0F, 0x00);
  SetClock({1, 1, 1, 1, false, false});
  EndClock();
  ASSERT_EQ(battery.size(), 48u);
  EXPECT_EQ(Word(battery, 12), 1u);
  StartClock(kChristmasEve + 86400, 0x0F, 0x00);
  EXPECT_EQ(ReadClock(), (Time{1, 1, 1, 2, false, false}));
}

TEST_F(ClockFiles, SaveStatesKeepTheClockAndOlderStatesLoadWithout) {
  StartClock(kChristmasEve);
  SetClock({5, 6, 7, 8, false, false});
  Pass(kSecond + kSecond / 3);
  Latch();  // latched 6 s
  std::vector<uint8_t> state;
  GbBuildState(&state);
  SetClock({0, 0, 0, 100, true, true});
  GbWriteByte(0x6000, 0x00);
  Pass(kDay);
  ASSERT_EQ(GbRestoreState(state.data(), state.size()), StateFault::None);
  EXPECT_EQ(gb.cart.rtcLatch, 0x01);
  EXPECT_EQ(LatchedTime(), (Time{6, 6, 7, 8, false, false}));
  // The state's time is the machine's: what ran after it does not count,
  // and the part of a second comes back with it.
  EXPECT_EQ(ReadClock(), (Time{6, 6, 7, 8, false, false}));
  Pass(kSecond - kSecond / 3 - 1);
  EXPECT_EQ(ReadClock().seconds, 6);
  Pass(1);
  EXPECT_EQ(ReadClock().seconds, 7);

  // A state without the cartridge fields (all 0 there, and no check at the
  // end, as earlier versions wrote) leaves the clock as it runs.
  state.resize(state.size() - kStateCheckBytes);
  std::fill(state.begin() + 420, state.begin() + 512, 0);
  SetClock({1, 2, 3, 4, false, false});
  ASSERT_EQ(GbRestoreState(state.data(), state.size()), StateFault::None);
  EXPECT_EQ(ReadClock(), (Time{1, 2, 3, 4, false, false}));
}

// The golden clock files: a run from a host time of the test's of a
// cartridge that sets its clock, latches it and writes its RAM, then runs on
// for about five seconds of its own time. Its battery file (RAM and trailer)
// and slot file are compared with the committed ones, and those load back
// with the clock where the layouts put it.
GbCartridge GoldenClockCartridge() {
  GbCartridgeSpec spec;
  spec.title = "CLOCKGOLD";
  spec.cartType = 0x10;  // MBC3, clock, RAM, battery
  spec.ramSizeCode = 0x02;
  spec.romSizeCode = 1;
  spec.banks = 4;
  GbCartridge cart(spec);
  GbCode code;
  code.Di().LdA(0x0A).LdTo(0x0000);
  auto clockRegister = [&](uint8_t reg, uint8_t v) { code.LdA(reg).LdTo(0x4000).LdA(v).LdTo(0xA000); };
  clockRegister(0x0C, 0x40);  // halted while set
  clockRegister(0x08, 12);
  clockRegister(0x09, 34);
  clockRegister(0x0A, 5);
  clockRegister(0x0B, 0x2C);
  clockRegister(0x0C, 0x01);  // day 300, running
  code.LdA(0x00).LdTo(0x6000).LdA(0x01).LdTo(0x6000);  // latch
  code.LdA(0x00).LdTo(0x4000);                         // RAM bank 0
  for (char c : std::string("Tavrix clock")) code.LdA(static_cast<uint8_t>(c)).LdHlIncA();
  code.Spin();
  // HL starts at 0x014D: point it at the RAM first.
  GbCode start;
  start.LdHl(0xA000);
  start.bytes.insert(start.bytes.end(), code.bytes.begin(), code.bytes.end());
  cart.Place(start);
  return cart;
}

constexpr int kGoldenClockFrames = 300;  // 21,204,000 cycles: 5.06 seconds

std::string GoldenClockNote(const std::string& what) {
  return what + " of GoldenClockCartridge (tests/gameboy/clock_test.cpp), started at a host time of " +
         "2026-12-24 13:45:30 UTC and run for 300 frames (5.06 seconds of the machine's time), its state saved, " +
         "then its battery bytes read (as Quit Game does).\n" +
         "Made by GbGoldenClockTest in tests/gameboy/clock_test.cpp; scripts/update_golden.sh makes it again.\n";
}

using GbGoldenClockTest = ClockFiles;

TEST_F(GbGoldenClockTest, ClockRunWritesItsGoldenBatteryAndSlotFiles) {
  StartImage(GoldenClockCartridge().image, kChristmasEve);
  for (int i = 0; i < kGoldenClockFrames; i++) face.runFrame(0, PictureBuffer{}, SoundSink{});
  std::vector<uint8_t> state;
  face.saveState(&state);
  EndClock();
  test_support::ExpectGoldenFile("gb_clock.sav", battery, GoldenClockNote("Battery file (8 KB of RAM, then the clock trailer)"));
  test_support::ExpectGoldenFile("gb_clock.sv0", state, GoldenClockNote("Slot file"));
}

TEST_F(GbGoldenClockTest, GoldenClockFilesLoadTheClockFromTheirOffsets) {
  battery = test_support::ReadGolden("gb_clock.sav");
  const std::vector<uint8_t> state = test_support::ReadGolden("gb_clock.sv0");
  ASSERT_EQ(battery.size(), 0x2000u + 48u);
  ASSERT_GE(state.size(), 512u);
  // What the files hold, from the cartridge's program: 05:34:12 of day 300
  // latched, 05:34:17 running after the five seconds since the write.
  const uint32_t running[5] = {17, 34, 5, 0x2C, 0x01}, latched[5] = {12, 34, 5, 0x2C, 0x01};
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(Word(battery, 0x2000 + 4 * i), running[i]) << "running " << i;
    EXPECT_EQ(Word(battery, 0x2014 + 4 * i), latched[i]) << "latched " << i;
    EXPECT_EQ(Word(state, 436 + 4 * i), running[i]) << "state running " << i;
    EXPECT_EQ(Word(state, 456 + 4 * i), latched[i]) << "state latched " << i;
  }
  const int64_t savedAt = kChristmasEve + 5;
  EXPECT_EQ(Word(battery, 0x2028) | static_cast<uint64_t>(Word(battery, 0x202C)) << 32, static_cast<uint64_t>(savedAt));
  EXPECT_EQ(Word(state, 420), 0x31545243u);  // "CRT1"
  EXPECT_EQ(Word(state, 432), 1u);           // the latch register's last byte
  EXPECT_EQ(Word(state, 476) | static_cast<uint64_t>(Word(state, 480)) << 32, static_cast<uint64_t>(savedAt * 1000));
  EXPECT_EQ(std::string(battery.begin(), battery.begin() + 12), "Tavrix clock");

  // Started a day after the save: the battery file's clock a day on; the
  // state then gives back the machine's own time.
  StartImage(GoldenClockCartridge().image, savedAt + 86400);
  EXPECT_EQ(std::string(gb.cartRam, gb.cartRam + 12), "Tavrix clock");
  EXPECT_EQ(gb.clock.latched.seconds, 12);
  Latch();
  EXPECT_EQ(LatchedTime(), (Time{17, 34, 5, 301, false, false}));
  ASSERT_EQ(GbRestoreState(state.data(), state.size()), StateFault::None);
  EXPECT_EQ(LatchedTime(), (Time{12, 34, 5, 300, false, false}));
  EXPECT_EQ(ReadClock(), (Time{17, 34, 5, 300, false, false}));
}

// The slot file of the layout before the extension block still loads its
// clock from the header's offsets.
TEST_F(GbGoldenClockTest, OlderGoldenClockStateLoadsItsClock) {
  const std::vector<uint8_t> state = test_support::ReadGolden("gb_clock.v3.sv0");
  StartImage(GoldenClockCartridge().image, kChristmasEve);
  ASSERT_EQ(GbRestoreState(state.data(), state.size()), StateFault::None);
  EXPECT_EQ(LatchedTime(), (Time{12, 34, 5, 300, false, false}));
  EXPECT_EQ(gb.clock.subSecond, 0u);  // a file without the block: as after a reset
}

}  // namespace
