// The MBC3 clock on a host clock of the test's own: counting, the latch,
// register writes, halt, the day carry, and the clock's way through the
// battery file and the save state.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/gameboy/gb_clock.h"
#include "core/gameboy/gb_save_state.h"
#include "core/gameboy/gb_machine.h"
#include "host/app_state.h"
#include "host/save_files.h"
#include "tests/support/golden_files.h"
#include "tests/gameboy/cpu_harness.h"
#include "tests/gameboy/gb_machine_harness.h"

namespace {

int64_t fakeNow = 0;
int64_t FakeMilliseconds() { return fakeNow; }

constexpr int64_t kSecond = 1000;
constexpr int64_t kDay = 86400 * kSecond;
// 2026-12-24 13:45:30.250 UTC.
constexpr int64_t kChristmasEve = (20811 * 86400 + 13 * 3600 + 45 * 60 + 30) * kSecond + 250;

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
  void TearDown() override {
    gbtest::Machine::TearDown();
    GbHostMilliseconds = realClock;
  }
  void SetUp() override {
    realClock = GbHostMilliseconds;
    GbHostMilliseconds = FakeMilliseconds;
    fakeNow = kChristmasEve;
    ASSERT_TRUE(gbtest::Boot(gbtest::Cart(0x40000, 0x10, 3, 3)));  // MBC3, clock, 32 KB RAM
    GbWriteByte(0x0000, 0x0A);
  }
  int64_t (*realClock)() = nullptr;
};

TEST_F(Clock, ANewCartridgeStartsAtTheUtcTimeOfDayOnDayZero) {
  EXPECT_EQ(ReadClock(), (Time{30, 45, 13, 0, false, false}));
}

TEST_F(Clock, ReadsShowTheLatchedClockUntilTheNextZeroThenOne) {
  Latch();
  fakeNow += 5 * kSecond;
  EXPECT_EQ(LatchedTime().seconds, 30);
  GbWriteByte(0x6000, 0x01);  // 1 without a 0 before it: no latch
  EXPECT_EQ(LatchedTime().seconds, 30);
  GbWriteByte(0x6000, 0x00);
  EXPECT_EQ(LatchedTime().seconds, 30);  // 0 alone: no latch
  GbWriteByte(0x6000, 0x01);
  EXPECT_EQ(LatchedTime().seconds, 35);
  GbWriteByte(0x6000, 0x02);  // anything but 1 after the 0 does not latch
  fakeNow += 5 * kSecond;
  GbWriteByte(0x6000, 0x00);
  GbWriteByte(0x6000, 0x02);
  EXPECT_EQ(LatchedTime().seconds, 35);
}

TEST_F(Clock, CountsSecondsMinutesHoursAndDaysFromTheHostClock) {
  struct Step {
    int64_t advance;
    Time want;
  } steps[] = {
      {999, {30, 45, 13, 0, false, false}},        // 13:45:31.249 not yet
      {1, {31, 45, 13, 0, false, false}},
      {29 * kSecond, {0, 46, 13, 0, false, false}},
      {14 * 60 * kSecond, {0, 0, 14, 0, false, false}},
      {10 * 3600 * kSecond, {0, 0, 0, 1, false, false}},
      {255 * kDay, {0, 0, 0, 256, false, false}},  // day bit 8 in register 0x0C
      {3 * kDay + 5 * kSecond, {5, 0, 0, 259, false, false}},
  };
  for (const Step& s : steps) {
    fakeNow += s.advance;
    EXPECT_EQ(ReadClock(), s.want);
  }
}

TEST_F(Clock, WritesSetTheRunningClockAndSecondsRestartTheSecond) {
  fakeNow += 700;
  WriteRegister(0x08, 10);
  WriteRegister(0x09, 20);
  WriteRegister(0x0A, 5);
  WriteRegister(0x0B, 0x34);
  WriteRegister(0x0C, 0x01);
  EXPECT_EQ(ReadClock(), (Time{10, 20, 5, 0x134, false, false}));
  fakeNow += 999;
  EXPECT_EQ(ReadClock().seconds, 10);  // the second began with the write
  fakeNow += 1;
  EXPECT_EQ(ReadClock().seconds, 11);
  // Minutes written leave the second running.
  fakeNow += 500;
  WriteRegister(0x09, 40);
  fakeNow += 500;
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
  fakeNow += 10 * kSecond;
  WriteRegister(0x0C, 0x40);
  EXPECT_EQ(ReadClock(), (Time{10, 0, 12, 3, true, false}));
  fakeNow += 5 * kDay;
  EXPECT_EQ(ReadClock(), (Time{10, 0, 12, 3, true, false}));
  WriteRegister(0x0C, 0x00);
  fakeNow += 2 * kSecond;
  EXPECT_EQ(ReadClock(), (Time{12, 0, 12, 3, false, false}));
}

TEST_F(Clock, PastDay511TheCarryIsSetUntilTheProgramClearsIt) {
  SetClock({59, 59, 23, 511, false, false});
  fakeNow += kSecond;
  EXPECT_EQ(ReadClock(), (Time{0, 0, 0, 0, false, true}));
  fakeNow += 600 * kDay;
  EXPECT_EQ(ReadClock(), (Time{0, 0, 0, 88, false, true}));
  WriteRegister(0x0C, 0x00);  // the program clears it
  EXPECT_EQ(ReadClock(), (Time{0, 0, 0, 88, false, false}));
  fakeNow += kDay;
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

TEST_F(Clock, AHostClockThatGoesBackHoldsTheClock) {
  SetClock({0, 0, 0, 10, false, false});
  fakeNow -= kDay;
  EXPECT_EQ(ReadClock(), (Time{0, 0, 0, 10, false, false}));
  fakeNow += 3 * kSecond;
  EXPECT_EQ(ReadClock(), (Time{3, 0, 0, 10, false, false}));
}

// The clock through the files the machine keeps between runs.
class ClockFiles : public GbMachineTest {
 protected:
  void SetUp() override {
    GbMachineTest::SetUp();
    realClock = GbHostMilliseconds;
    GbHostMilliseconds = FakeMilliseconds;
    fakeNow = kChristmasEve;
  }
  void TearDown() override {
    GbMachineTest::TearDown();
    GbHostMilliseconds = realClock;
  }
  int64_t (*realClock)() = nullptr;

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

  std::string BatteryPath(uint8_t type = 0x10, uint8_t ramCode = 0x02) const {
    return folder + "/" + SaveStemOf("CLOCK", ClockCartridge(type, ramCode).image) + ".sav";
  }

  std::vector<uint8_t> BatteryFile(uint8_t type = 0x10, uint8_t ramCode = 0x02) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(ReadWholeFile(BatteryPath(type, ramCode), &bytes));
    return bytes;
  }

  static uint64_t Word(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16) | static_cast<uint32_t>(b[at + 3]) << 24;
  }

  void StartClock(uint8_t type = 0x10, uint8_t ramCode = 0x02) {
    ASSERT_TRUE(Start(ClockCartridge(type, ramCode)));
    GbWriteByte(0x0000, 0x0A);
  }
};

TEST_F(ClockFiles, TheBatteryFileEndsWithTheClockTrailer) {
  StartClock();
  SetClock({7, 8, 9, 300, false, false});
  fakeNow += 2 * kSecond;
  Latch();
  fakeNow += 3 * kSecond;
  gb.cartRam[0] = 0x5A;
  End();
  const std::vector<uint8_t> file = BatteryFile();
  ASSERT_EQ(file.size(), 0x2000u + 48u);
  EXPECT_EQ(file[0], 0x5A);
  const uint32_t want[10] = {12, 8, 9, 300 & 0xFF, 1, 9, 8, 9, 300 & 0xFF, 1};  // running, then latched
  for (int i = 0; i < 10; i++) EXPECT_EQ(Word(file, 0x2000 + 4 * i), want[i]) << i;
  const uint64_t savedAt = Word(file, 0x2028) | static_cast<uint64_t>(Word(file, 0x202C)) << 32;
  EXPECT_EQ(savedAt, static_cast<uint64_t>(fakeNow / kSecond));
}

TEST_F(ClockFiles, FourHundredDaysBetweenTwoRunsPassOnTheClock) {
  StartClock();
  SetClock({0, 30, 6, 200, false, false});
  gb.cartRam[0x1FFF] = 0x77;
  End();
  fakeNow += 400 * kDay + 90 * kSecond;
  StartClock();
  EXPECT_EQ(gb.cartRam[0x1FFF], 0x77);
  EXPECT_EQ(ReadClock(), (Time{30, 31, 6, 88, false, true}));  // day 600 is past 511
  End();
  // Halted when saved: the gap does not count.
  StartClock();
  WriteRegister(0x0C, 0x40);
  End();
  fakeNow += 30 * kDay;
  StartClock();
  EXPECT_EQ(ReadClock(), (Time{30, 31, 6, 88, true, false}));
}

TEST_F(ClockFiles, AFileWithoutTheTrailerStartsTheClockAsANewCartridge) {
  std::vector<uint8_t> ram(0x2000, 0x33);
  ASSERT_TRUE(WriteFileAtomically(BatteryPath(), ram.data(), ram.size()));
  StartClock();
  EXPECT_EQ(gb.cartRam[0x1FFF], 0x33);
  EXPECT_EQ(ReadClock(), (Time{30, 45, 13, 0, false, false}));
}

TEST_F(ClockFiles, AShortTrailerWithA32BitTimeLoadsToo) {
  std::vector<uint8_t> file(0x2000 + 44, 0);
  const uint32_t regs[10] = {1, 2, 3, 4, 0, 1, 2, 3, 4, 0};
  for (int i = 0; i < 10; i++) file[0x2000 + 4 * i] = static_cast<uint8_t>(regs[i]);
  const uint32_t savedAt = static_cast<uint32_t>(fakeNow / kSecond - 3600);
  for (int i = 0; i < 4; i++) file[0x2028 + i] = static_cast<uint8_t>(savedAt >> (8 * i));
  ASSERT_TRUE(WriteFileAtomically(BatteryPath(), file.data(), file.size()));
  StartClock();
  EXPECT_EQ(LatchedTime(), (Time{1, 2, 3, 4, false, false}));
  EXPECT_EQ(ReadClock(), (Time{1, 2, 4, 4, false, false}));  // an hour since the save
}

TEST_F(ClockFiles, AClockCartridgeWithoutRamKeepsTheTrailerAlone) {
  StartClock(0x0F, 0x00);
  SetClock({1, 1, 1, 1, false, false});
  End();
  const std::vector<uint8_t> file = BatteryFile(0x0F, 0x00);
  ASSERT_EQ(file.size(), 48u);
  EXPECT_EQ(Word(file, 12), 1u);
  fakeNow += kDay;
  StartClock(0x0F, 0x00);
  EXPECT_EQ(ReadClock(), (Time{1, 1, 1, 2, false, false}));
}

TEST_F(ClockFiles, SaveStatesKeepTheClockAndOlderStatesLoadWithout) {
  StartClock();
  SetClock({5, 6, 7, 8, false, false});
  fakeNow += kSecond;
  Latch();  // latched 6 s
  std::vector<uint8_t> state;
  GbBuildState(&state);
  SetClock({0, 0, 0, 100, true, true});
  GbWriteByte(0x6000, 0x00);
  fakeNow += kDay;
  ASSERT_EQ(GbRestoreState(state.data(), state.size()), StateFault::None);
  EXPECT_EQ(gb.cart.rtcLatch, 0x01);
  EXPECT_EQ(LatchedTime(), (Time{6, 6, 7, 8, false, false}));
  EXPECT_EQ(ReadClock(), (Time{6, 6, 7, 9, false, false}));  // a day ran since the state was made

  // A state without the cartridge fields (all 0 there, and no check at the
  // end, as earlier versions wrote) leaves the clock as it runs.
  state.resize(state.size() - kStateCheckBytes);
  std::fill(state.begin() + 420, state.begin() + 512, 0);
  SetClock({1, 2, 3, 4, false, false});
  ASSERT_EQ(GbRestoreState(state.data(), state.size()), StateFault::None);
  EXPECT_EQ(ReadClock(), (Time{1, 2, 3, 4, false, false}));
}

// A sealed state may carry any host-time base. One as far back as a 64-bit
// millisecond count goes still counts the clock on by the whole time since.
TEST_F(ClockFiles, AStateWithAClockBaseFarInThePastCountsTheWholeTime) {
  StartClock();
  SetClock({0, 0, 0, 0, false, false});
  std::vector<uint8_t> state;
  GbBuildState(&state);
  state.resize(state.size() - kStateCheckBytes);
  const uint64_t base = uint64_t{1} << 63;  // the lowest signed 64-bit count
  for (int i = 0; i < 8; i++) state[476 + i] = static_cast<uint8_t>(base >> (8 * i));
  AppendStateCheck(&state);
  ASSERT_EQ(GbRestoreState(state.data(), state.size()), StateFault::None);
  const uint64_t seconds = (static_cast<uint64_t>(fakeNow) + base) / 1000;
  const Time want{static_cast<int>(seconds % 60), static_cast<int>(seconds / 60 % 60),
                  static_cast<int>(seconds / 3600 % 24), static_cast<int>(seconds / 86400 % 512), false, true};
  EXPECT_EQ(ReadClock(), want);
}

// The golden clock files: a run on the host clock above of a cartridge that
// sets its clock, latches it and writes its RAM, then ends five seconds
// later. Its battery file (RAM and trailer) and slot file are compared with
// the committed ones, and those load back with the clock where the layouts
// put it.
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

std::string GoldenClockNote(const std::string& what) {
  return what + " of GoldenClockCartridge (tests/gameboy/clock_test.cpp), run in the test's machine for 10 frames " +
         "on a host clock held at 2026-12-24 13:45:30.250 UTC, then ended 5 seconds later (as Quit Game does).\n" +
         "Made by GbGoldenClockTest in tests/gameboy/clock_test.cpp; scripts/update_golden.sh makes it again.\n";
}

using GbGoldenClockTest = ClockFiles;

TEST_F(GbGoldenClockTest, ClockRunWritesItsGoldenBatteryAndSlotFiles) {
  ASSERT_TRUE(Start(GoldenClockCartridge()));
  RunFrames(10);
  fakeNow += 5 * kSecond;
  End();
  const std::string stem = SaveStemOf("CLOCKGOLD", GoldenClockCartridge().image);
  std::vector<uint8_t> battery, state;
  ASSERT_TRUE(ReadWholeFile(folder + "/" + stem + ".sav", &battery));
  ASSERT_TRUE(ReadWholeFile(SaveStatePath(stem, 0), &state));
  test_support::ExpectGoldenFile("gb_clock.sav", battery, GoldenClockNote("Battery file (8 KB of RAM, then the clock trailer)"));
  test_support::ExpectGoldenFile("gb_clock.sv0", state, GoldenClockNote("Slot file"));
}

TEST_F(GbGoldenClockTest, GoldenClockFilesLoadTheClockFromTheirOffsets) {
  const std::vector<uint8_t> battery = test_support::ReadGolden("gb_clock.sav");
  const std::vector<uint8_t> state = test_support::ReadGolden("gb_clock.sv0");
  ASSERT_EQ(battery.size(), 0x2000u + 48u);
  ASSERT_GE(state.size(), 512u);
  // What the files hold, from the cartridge's program and the clock above:
  // 05:34:12 of day 300 latched; in the battery file 05:34:17 running at the
  // save, in the state the running registers as of their host-time base,
  // the moment the seconds were written.
  const uint32_t running[5] = {17, 34, 5, 0x2C, 0x01}, latched[5] = {12, 34, 5, 0x2C, 0x01};
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(Word(battery, 0x2000 + 4 * i), running[i]) << "running " << i;
    EXPECT_EQ(Word(battery, 0x2014 + 4 * i), latched[i]) << "latched " << i;
    EXPECT_EQ(Word(state, 436 + 4 * i), latched[i]) << "state running " << i;
    EXPECT_EQ(Word(state, 456 + 4 * i), latched[i]) << "state latched " << i;
  }
  const int64_t savedAt = (kChristmasEve + 5 * kSecond) / kSecond;
  EXPECT_EQ(Word(battery, 0x2028) | static_cast<uint64_t>(Word(battery, 0x202C)) << 32, static_cast<uint64_t>(savedAt));
  EXPECT_EQ(Word(state, 420), 0x31545243u);  // "CRT1"
  EXPECT_EQ(Word(state, 432), 1u);           // the latch register's last byte
  EXPECT_EQ(Word(state, 476) | static_cast<uint64_t>(Word(state, 480)) << 32, static_cast<uint64_t>(kChristmasEve));
  EXPECT_EQ(std::string(battery.begin(), battery.begin() + 12), "Tavrix clock");

  // Loaded a day after the save: the battery file's clock, then the state's.
  const std::string stem = SaveStemOf("CLOCKGOLD", GoldenClockCartridge().image);
  ASSERT_TRUE(WriteFileAtomically(folder + "/" + stem + ".sav", battery.data(), battery.size()));
  fakeNow = kChristmasEve + 5 * kSecond + kDay;
  ASSERT_TRUE(Start(GoldenClockCartridge()));
  EXPECT_EQ(std::string(gb.cartRam, gb.cartRam + 12), "Tavrix clock");
  EXPECT_EQ(gb.clock.latched.seconds, 12);
  Latch();
  EXPECT_EQ(LatchedTime(), (Time{17, 34, 5, 301, false, false}));
  ASSERT_EQ(GbRestoreState(state.data(), state.size()), StateFault::None);
  EXPECT_EQ(LatchedTime(), (Time{12, 34, 5, 300, false, false}));
  EXPECT_EQ(ReadClock(), (Time{17, 34, 5, 301, false, false}));
}

}  // namespace
