// The core's memory as RetroArch reads it: the memory map's descriptors at
// the console's addresses (ROM constant), the work RAM as
// RETRO_MEMORY_SYSTEM_RAM (what the front end writes there reaches the
// machine), and the front end's cheats.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/libretro/core_frontend.h"
#include "tests/support/memory_readers.h"

namespace {

using core_frontend::received;

struct Game {
  const char* name;
  std::vector<uint8_t> (*image)();
  size_t workRam;
};
const Game kGames[] = {
    {"reader.gb", memory_readers::GameBoyReader, 0x2000},
    {"reader.gg", memory_readers::SegaReader, 0x2000},
    {"reader.sms", memory_readers::SegaReader, 0x2000},
};

class MemoryMapTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    ASSERT_TRUE(core.Open(TAVRIX_LIBRETRO_CORE, &error)) << error;
  }
  static void TearDownTestSuite() { core.Close(); }

  void SetUp() override {
    char pattern[] = "/tmp/tavrix-memory-map-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    received = core_frontend::Received{};
  }
  void TearDown() override {
    core.retro_unload_game();
    std::filesystem::remove_all(folder);
  }

  bool Load(const Game& game) {
    const std::string path = folder + "/" + game.name;
    const std::vector<uint8_t> image = game.image();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    std::fwrite(image.data(), 1, image.size(), file);
    std::fclose(file);
    return core.Load(path);
  }

  // The byte at a console address through the map the core gave; -1 where
  // no descriptor covers it.
  static int Mapped(size_t address, uint64_t* flags = nullptr) {
    for (const retro_memory_descriptor& d : received.memoryMap) {
      if (address < d.start || address >= d.start + d.len) continue;
      if (flags) *flags = d.flags;
      return static_cast<const uint8_t*>(d.ptr)[d.offset + address - d.start];
    }
    return -1;
  }

  static void Frames(int count) {
    for (int i = 0; i < count; i++) core.Frame(0);
  }

  static inline core_frontend::Core core;
  std::string folder;
};

TEST_F(MemoryMapTest, FixtureBytesAreAtTheirConsoleAddresses) {
  for (const Game& game : kGames) {
    SCOPED_TRACE(game.name);
    received.memoryMap.clear();
    ASSERT_TRUE(Load(game));
    Frames(3);
    uint64_t flags = 0;
    EXPECT_EQ(Mapped(0x0200, &flags), 0x11);
    EXPECT_TRUE(flags & kRetroMemdescConst);
    EXPECT_EQ(Mapped(0xC000, &flags), 0x11);  // what the program copied
    EXPECT_EQ(Mapped(0xC001), 0x22);
    EXPECT_TRUE(flags & kRetroMemdescSystemRam);
    EXPECT_FALSE(flags & kRetroMemdescConst);
    bool videoRam = false;
    for (const retro_memory_descriptor& d : received.memoryMap) videoRam |= (d.flags & kRetroMemdescVideoRam) != 0;
    EXPECT_TRUE(videoRam);

    // The work RAM block: the same bytes, and what the front end writes
    // there is the machine's from the next frame on.
    ASSERT_EQ(core.retro_get_memory_size(kRetroMemorySystemRam), game.workRam);
    auto* ram = static_cast<uint8_t*>(core.retro_get_memory_data(kRetroMemorySystemRam));
    ASSERT_NE(ram, nullptr);
    EXPECT_EQ(ram[0], 0x11);
    EXPECT_EQ(ram[1], 0x22);
    ram[0x20] = 0x5C;
    Frames(1);
    EXPECT_EQ(Mapped(0xC020), 0x5C);
    EXPECT_EQ(ram[0x20], 0x5C);
    core.retro_unload_game();
  }
}

TEST_F(MemoryMapTest, FrontEndCheatsPatchAndHold) {
  for (const Game& game : kGames) {
    SCOPED_TRACE(game.name);
    ASSERT_TRUE(Load(game));
    core.retro_cheat_set(0, true, "0200:99:11");
    core.retro_cheat_set(2, true, "C010:63+4100:77");
    core.retro_cheat_set(1, true, "not a code");  // told and left out
    Frames(2);
    EXPECT_EQ(Mapped(0xC000), 0x99);
    EXPECT_EQ(Mapped(0xC001), 0x77);
    EXPECT_EQ(Mapped(0xC010), 0x63);
    core.retro_cheat_set(0, false, "0200:99:11");
    Frames(1);
    EXPECT_EQ(Mapped(0xC000), 0x11);
    EXPECT_EQ(Mapped(0xC010), 0x63);
    core.retro_cheat_reset();
    Frames(1);
    EXPECT_EQ(Mapped(0xC001), 0x22);
    EXPECT_NE(Mapped(0xC010), 0x63);
    core.retro_unload_game();
  }
}

}  // namespace
