// The memory page: the search's bytes typed and where they are found; the
// ROM a bank at a time; bytes typed into video memory on the Game Gear,
// written past the video chip's address latch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/machine_face.h"
#include "core/sega/machine.h"
#include "core/sega/vdp.h"
#include "platform/keys.h"
#include "shell/debugger_memory.h"
#include "tests/gameboy/gb_cartridge_builder.h"
#include "tests/sega/z80_code.h"

namespace {

TEST(DebuggerMemory, TypedHexBytesAreReadOrRefused) {
  struct Case {
    const char* text;
    bool read;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"3E 20", true, {0x3E, 0x20}}, {"3e20", true, {0x3E, 0x20}}, {"$C3 $50,$01", true, {0xC3, 0x50, 0x01}},
      {"3E 2", false, {}},           {"3 E", false, {}},           {"3G", false, {}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes;
    EXPECT_EQ(ParseHexBytes(c.text, &bytes), c.read) << c.text;
    if (c.read) {
      EXPECT_EQ(bytes, c.bytes) << c.text;
    }
  }
}

TEST(DebuggerMemory, ASearchGoesOnFromTheCursorAndRoundPastTheEnd) {
  const std::vector<uint8_t> block = {0x3E, 0x20, 0x00, 0x3E, 0x20, 0x00, 0x3E};
  const auto read = [&](uint32_t at) { return block.at(at); };
  const std::vector<uint8_t> pattern = {0x3E, 0x20};
  EXPECT_EQ(SearchBytes(read, 7, 0, pattern), 0);
  EXPECT_EQ(SearchBytes(read, 7, 1, pattern), 3);
  EXPECT_EQ(SearchBytes(read, 7, 4, pattern), 0);  // the 3E at the very end has no 20 after it
  EXPECT_EQ(SearchBytes(read, 7, 0, {0x20, 0x3E}), -1);
  EXPECT_EQ(SearchBytes(read, 7, 0, {0x00, 0x3E}), 2);
}


constexpr uint32_t kNextBlock = 0xDD, kNextBank = 0xBE, kPreviousBank = 0xBC, kFind = 0xBF;

void Keys(const MachineFace& face, const std::vector<uint32_t>& keys) {
  for (uint32_t key : keys) EXPECT_TRUE(MemoryPageKey(face, key)) << key;
}

// A four-bank Game Gear cartridge: each bank's first bytes past 0x10 tell
// it apart; bank 2 holds C1 C2 at 0x0123. The program holds the first byte
// of a VDP control pair, then spins.
class GameGearMemoryPage : public ::testing::Test {
 protected:
  void SetUp() override {
    RomBuilder rom(0x10000);
    rom.Place(Z80Code(0x0000).Di().OutValue(0xBF, 0x12).JrSelf());
    for (int bank = 0; bank < 4; ++bank) rom.image[bank * 0x4000 + 0x10] = static_cast<uint8_t>(0xB0 + bank);
    rom.image[2 * 0x4000 + 0x123] = 0xC1;
    rom.image[2 * 0x4000 + 0x124] = 0xC2;
    image = rom.image;
    GameImage game;
    game.console = Console::GameGear;
    game.bytes = image.data();
    game.size = image.size();
    std::string error;
    ASSERT_TRUE(face.load(game, &error)) << error;
    face.runFrame(0, PictureBuffer{}, SoundSink{});
    ResetMemoryPage();
  }
  void TearDown() override {
    ResetMemoryPage();
    face.end();
  }
  const MachineFace& face = FaceFor(Console::GameGear);
  std::vector<uint8_t> image;
};

TEST_F(GameGearMemoryPage, TheRomIsShownBankByBankAndOnlyShown) {
  Keys(face, {kNextBlock});
  EXPECT_EQ(MemoryPagePlace(face), "ROM bank 0 of 4 (, . bank): 00:0000");
  Keys(face, {kNextBank, kNextBank, kFind, 'C', '1', 'C', '2', VkReturn});
  EXPECT_EQ(MemoryPagePlace(face), "ROM bank 2 of 4 (, . bank): 02:4123");
  Keys(face, {kPreviousBank, kPreviousBank, kPreviousBank});
  EXPECT_EQ(MemoryPagePlace(face), "ROM bank 3 of 4 (, . bank): 03:4123");
  Keys(face, {kFind, 'B', '3', VkReturn});  // the mark of bank 3
  EXPECT_EQ(MemoryPagePlace(face), "ROM bank 3 of 4 (, . bank): 03:4010");
  Keys(face, {'0', '0'});  // typed over ROM: nothing changes
  const uint8_t* bank = nullptr;
  ASSERT_EQ(face.romBank(3, &bank), 0x4000u);
  EXPECT_EQ(bank[0x10], 0xB3);
  EXPECT_EQ(face.romBank(4, &bank), 0u);
}

TEST_F(GameGearMemoryPage, BytesTypedIntoVideoAndColourRamLeaveTheAddressLatchAlone) {
  ASSERT_EQ(sega.vdp.controlLatch, 1u);  // the program's first control byte is held
  std::string place;
  for (int i = 0; i < 8 && (place = MemoryPagePlace(face)).rfind("Video RAM", 0) != 0; ++i) Keys(face, {kNextBlock});
  ASSERT_EQ(place, "Video RAM: 20000");
  Keys(face, {VkRight, 'A', '5', '5', 'A'});
  EXPECT_EQ(sega.videoMemory[1], 0xA5);
  EXPECT_EQ(sega.videoMemory[2], 0x5A);
  EXPECT_EQ(sega.vdp.controlLatch, 1u);
  EXPECT_EQ(sega.vdp.firstByte, 0x12);
  // Colour RAM too, its colour made again for the next frame's lines.
  Keys(face, {kNextBlock});
  ASSERT_EQ(MemoryPagePlace(face).rfind("Colour RAM", 0), 0u) << MemoryPagePlace(face);
  Keys(face, {'0', 'F', '0', '0'});
  EXPECT_EQ(sega.videoMemory[kColourRamOffset], 0x0F);
  face.runFrame(0, PictureBuffer{}, SoundSink{});
  EXPECT_EQ(sega.vdp.colourLut[0], sega.rgbTable[0x00F]);
  EXPECT_EQ(sega.vdp.controlLatch, 1u);
}

// Every block but ROM takes a byte at its start on both machines, colour
// RAM and the Color's palettes among them (the Game Boy's I/O block aside:
// a byte there is a register's, as the program would write it); ROM and the
// Sega machines' register copies refuse, as does a place past a block's end.
TEST(DebuggerMemoryRegions, EachBlockTakesAByteAndRomRefuses) {
  const GbCartridge cart = CartRamCartridge(4);
  RomBuilder rom(0x8000);
  rom.Place(Z80Code(0x0000).Di().JrSelf());
  struct Game {
    Console console;
    std::vector<uint8_t> image;
  } games[] = {{Console::GameBoy, cart.image}, {Console::GameGear, rom.image}};
  for (const Game& g : games) {
    const MachineFace& face = FaceFor(g.console);
    GameImage game;
    game.console = g.console;
    game.bytes = g.image.data();
    game.size = g.image.size();
    std::string error;
    ASSERT_TRUE(face.load(game, &error)) << error;
    face.runFrame(0, PictureBuffer{}, SoundSink{});
    const std::vector<MemoryRegion> regions = face.memoryRegions();
    for (size_t i = 0; i < regions.size(); ++i) {
      const MemoryRegion& r = regions[i];
      EXPECT_FALSE(face.writeRegion(i, r.size, 0x5A)) << r.name;
      if (r.kind == MemoryKind::Rom) {
        const uint8_t before = r.bytes[0];
        EXPECT_FALSE(face.writeRegion(i, 0, static_cast<uint8_t>(~before))) << r.name;
        EXPECT_EQ(r.bytes[0], before) << r.name;
      } else if (r.kind != MemoryKind::Registers || r.name == std::string("Colour RAM") ||
                 r.name == std::string("Colour palettes")) {
        EXPECT_TRUE(face.writeRegion(i, 0, 0x5A)) << r.name;
        EXPECT_EQ(r.bytes[0], 0x5A) << r.name;
      } else if (g.console == Console::GameGear) {
        EXPECT_FALSE(face.writeRegion(i, 0, 0x5A)) << r.name;  // registers behind the ports
      }
    }
    face.end();
  }
}

}  // namespace
