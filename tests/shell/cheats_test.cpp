// Cheats applied to fixture cartridges of both machines: a ROM read patch
// is what the program reads (where the compare byte matches) and is gone
// once the code is off; a RAM write holds its byte at every frame's end;
// the game's cheat list survives a bad line and a restart; --cheat refuses
// a code it cannot read.
#include <gtest/gtest.h>

#include <fstream>

#include "host/cheat_list.h"
#include "shell/options.h"
#include "shell/shell_fixture.h"
#include "tests/support/memory_readers.h"

namespace {

struct Machine {
  const char* name;
  Console console;
  std::vector<uint8_t> (*image)();
};
const Machine kMachines[] = {
    {"Game Boy", Console::GameBoy, memory_readers::GameBoyReader},
    {"Game Gear", Console::GameGear, memory_readers::SegaReader},
};

class CheatsTest : public ShellTest {
 protected:
  void TearDown() override {
    if (face) face->end();
    gameCheats.clear();
    commandLineCheats.clear();
    ShellTest::TearDown();
  }

  void Start(const Machine& machine) {
    image = machine.image();
    face = &FaceFor(machine.console);
    GameImage start;
    start.console = machine.console;
    start.bytes = image.data();
    start.size = image.size();
    std::string error;
    ASSERT_TRUE(face->load(start, &error)) << error;
  }

  void Cheats(Console console, std::initializer_list<const char*> codes) {
    std::vector<CheatPatch> patches;
    for (const char* code : codes) {
      std::string reason;
      ASSERT_TRUE(DecodeCheatCode(console, code, &patches, &reason)) << code << ": " << reason;
    }
    face->setCheats(patches.data(), patches.size());
  }

  void Frames(int count) {
    for (int i = 0; i < count; i++) face->runFrame(0, PictureBuffer{}, SoundSink{});
  }

  // A byte of the console's memory, found through the face's regions.
  int Byte(uint32_t address) {
    for (const MemoryRegion& region : face->memoryRegions())
      if (address >= region.address && address < region.address + region.size) return region.bytes[address - region.address];
    return -1;
  }

  std::vector<uint8_t> image;
  const MachineFace* face = nullptr;
};

TEST_F(CheatsTest, RomPatchesAreReadAndRamWritesHeld) {
  for (const Machine& machine : kMachines) {
    SCOPED_TRACE(machine.name);
    Start(machine);
    Frames(2);
    EXPECT_EQ(Byte(0xC000), 0x11);
    EXPECT_EQ(Byte(0xC001), 0x22);
    const int counted = Byte(0xC010);
    Frames(1);
    EXPECT_NE(Byte(0xC010), counted);  // the program counts it down

    Cheats(machine.console, {"0200:99:11", "4100:77", "C010:63"});
    for (int frame = 0; frame < 3; frame++) {
      Frames(1);
      EXPECT_EQ(Byte(0xC000), 0x99);
      EXPECT_EQ(Byte(0xC001), 0x77);
      EXPECT_EQ(Byte(0xC010), 0x63);
    }
    // A compare byte the ROM does not hold there patches nothing.
    Cheats(machine.console, {"0200:99:12"});
    Frames(1);
    EXPECT_EQ(Byte(0xC000), 0x11);
    // Off: the ROM as the image has it, the RAM the program's again.
    Cheats(machine.console, {});
    Frames(1);
    EXPECT_EQ(Byte(0xC000), 0x11);
    EXPECT_EQ(Byte(0xC001), 0x22);
    EXPECT_NE(Byte(0xC010), 0x63);
    face->end();
    face = nullptr;
  }
}

TEST_F(CheatsTest, GameGenieCodePatchesTheByteItCompares) {
  Start(kMachines[0]);
  // 0x11 at 0x0200 becomes 0x5A: value 5A, address digits 2, 0, 0 and 0xF
  // for the inverted 0; compare 0x11 stored as 0x11 ^ 0xBA rotated left by two.
  const uint8_t stored = static_cast<uint8_t>(((0x11 ^ 0xBA) << 2) | ((0x11 ^ 0xBA) >> 6));
  char code[16];
  std::snprintf(code, sizeof code, "5A2-00F-%X0%X", stored >> 4, stored & 15);
  Cheats(Console::GameBoy, {code});
  Frames(1);
  EXPECT_EQ(Byte(0xC000), 0x5A);
}

TEST_F(CheatsTest, CheatListKeepsItsLinesThroughABadOneAndARestart) {
  saveFolder = (root / "data").string() + "/";
  {
    std::ofstream file(CheatListPath("game"));
    file << "on\t0200:99:11\tFirst\n"
            "on\t02G0:99\tBroken\n"
            "off\tC010:63\tLives\n";
  }
  LoadCheatList("game", Console::GameBoy);
  ASSERT_EQ(gameCheats.size(), 2u);
  EXPECT_EQ(gameCheats[0], (CheatEntry{"0200:99:11", "First", true}));
  EXPECT_EQ(gameCheats[1], (CheatEntry{"C010:63", "Lives", false}));
  std::string reason;
  EXPECT_FALSE(PutCheat(CheatEntry{"068-5F7-E66", "Bad", true}, gameCheats.size(), &reason));
  EXPECT_EQ(reason, "digit 6 makes address 885F, past the cartridge ROM (Game Genie ABC-DEF-GHI)");
  EXPECT_EQ(gameCheats.size(), 2u);
  ASSERT_TRUE(PutCheat(CheatEntry{"01FF24C1", "Tab\tin name", true}, gameCheats.size(), &reason)) << reason;
  gameCheats[1].enabled = true;
  ASSERT_TRUE(SaveCheatList());

  gameCheats.clear();
  LoadCheatList("game", Console::GameBoy);
  ASSERT_EQ(gameCheats.size(), 3u);
  EXPECT_EQ(gameCheats[1], (CheatEntry{"C010:63", "Lives", true}));
  EXPECT_EQ(gameCheats[2], (CheatEntry{"01FF24C1", "Tab in name", true}));
  std::ifstream file(CheatListPath("game"));
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("on\t02G0:99\tBroken\n"), std::string::npos);  // the unread line kept as it was
}

TEST_F(CheatsTest, CommandLineRefusesACodeItCannotRead) {
  struct Case {
    std::vector<const char*> arguments;
    const char* error;  // "" when the line is accepted
  };
  const Case kCases[] = {
      {{"tavrix", "--headless", "--demo", "--cheat", "068-5FF-E66", "--cheat", "C0A0:01"}, ""},
      {{"tavrix", "--headless", "--demo", "--cheat", "06Q-5FF-E66"},
       "--cheat 06Q-5FF-E66: digit 3 'Q' is not a hexadecimal digit (Game Genie ABC-DEF-GHI)"},
      {{"tavrix", "--headless", "game.gg", "--cheat", "0A1-B9F"},
       "--cheat 0A1-B9F: not a Game Genie ABC-DEF-GHI, Pro Action Replay 00AA-AAVV, AAAA:VV or AAAA:VV:CC code"},
      {{"tavrix", "--headless", "game.gb", "--cheat", "0A1-B9F"}, ""},
  };
  for (const Case& c : kCases) {
    Options options;
    std::string error;
    std::vector<char*> argv;
    for (const char* argument : c.arguments) argv.push_back(const_cast<char*>(argument));
    const bool parsed = ParseOptions(static_cast<int>(argv.size()), argv.data(), &options, &error);
    EXPECT_EQ(parsed, *c.error == 0) << error;
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
