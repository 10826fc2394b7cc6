// A state the core serializes gives back the very game that saved it, in a
// process of its own: run N frames, serialize, run M more recording each
// frame's picture and sound; a fresh process (one that has run no frame, and
// one that has run a frame of its own first) unserializes and runs the same
// M frames: the same pictures, the same samples, and the same state at the
// end, byte for byte. Each side is this test program run again as a child
// (StateChild.Run), so nothing of one run is in the other's memory.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "shell/demo_cartridge.h"
#include "shell/demo_game_gear.h"
#include "tests/gameboy/gb_cartridge_builder.h"
#include "tests/gameboy/gb_state_cartridges.h"
#include "tests/libretro/core_frontend.h"
#include "tests/sega/sega_programs.h"

namespace {

using core_frontend::received;

constexpr int kFramesAfter = 120;

// Buttons by frame number, the same on both sides of a run.
uint32_t PadAt(int frame) {
  if (frame % 50 < 8) return 0x08 | 0x10;
  if (frame % 70 < 3) return 0x80;
  if (frame % 90 < 5) return 0x01 | 0x20;
  return 0;
}

// What a child leaves in its output file: one FNV-1a hash of each frame's
// picture and sound, then the state after the last frame.
uint64_t Fnv(uint64_t hash, const void* data, size_t bytes) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < bytes; i++) hash = (hash ^ p[i]) * 0x100000001B3ull;
  return hash;
}

struct Run {
  std::vector<uint64_t> frames;
  std::vector<uint8_t> state;
  bool operator==(const Run&) const = default;
};

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> Serialize(core_frontend::Core& core) {
  std::vector<uint8_t> state(core.retro_serialize_size());
  if (!core.retro_serialize(state.data(), state.size())) state.clear();
  return state;
}

// The child's side, told by the environment: TAVRIX_STATE_GAME (the image),
// TAVRIX_STATE_FIRST (frames before the state: N to save one, or -1 to load
// TAVRIX_STATE_IN after 0 or 1 frames of its own, TAVRIX_STATE_OWN; with
// TAVRIX_STATE_NONE the state taken is left out of the file), and
// TAVRIX_STATE_OUT (the output file: the state, the frame hashes, the end).
TEST(StateChild, Run) {
  const char* game = std::getenv("TAVRIX_STATE_GAME");
  if (!game) GTEST_SKIP() << "run by ExactStateTest as a process of its own";
  const int first = std::atoi(std::getenv("TAVRIX_STATE_FIRST"));
  const std::string out = std::getenv("TAVRIX_STATE_OUT");
  core_frontend::Core core;
  std::string error;
  ASSERT_TRUE(core.Open(TAVRIX_LIBRETRO_CORE, &error)) << error;
  ASSERT_TRUE(core.Load(game));
  int frame = 0;
  std::vector<uint8_t> saved;
  if (first >= 0) {
    for (; frame < first; frame++) core.Frame(PadAt(frame));
    saved = Serialize(core);
    ASSERT_FALSE(saved.empty());
    // A run that takes no state keeps the bytes out of its file.
    if (std::getenv("TAVRIX_STATE_NONE")) saved.clear();
  } else {
    const int own = std::atoi(std::getenv("TAVRIX_STATE_OWN"));
    for (int i = 0; i < own; i++) core.Frame(PadAt(1000 + i));
    const std::vector<uint8_t> in = ReadAll(std::getenv("TAVRIX_STATE_IN"));
    ASSERT_TRUE(core.retro_unserialize(in.data(), in.size()));
    frame = std::atoi(std::getenv("TAVRIX_STATE_FRAME"));
  }
  std::vector<uint8_t> record = saved;
  for (int i = 0; i < kFramesAfter; i++, frame++) {
    core.Frame(PadAt(frame));
    uint64_t hash = Fnv(0xCBF29CE484222325ull, received.picture.pixels.data(), received.picture.pixels.size() * 2);
    hash = Fnv(hash, received.sound.data(), received.sound.size() * 2);
    for (int b = 0; b < 8; b++) record.push_back(static_cast<uint8_t>(hash >> (8 * b)));
  }
  const std::vector<uint8_t> end = Serialize(core);
  record.insert(record.end(), end.begin(), end.end());
  WriteAll(out, record);
  core.retro_unload_game();
  core.Close();
}

class ExactStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tavrix-exact-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  // Runs this program again as StateChild.Run with these settings; its
  // output file's bytes.
  std::vector<uint8_t> Child(const std::vector<std::pair<const char*, std::string>>& settings) {
    const std::string out = folder + "/out" + std::to_string(children++);
    const pid_t pid = fork();
    if (pid == 0) {
      for (const auto& [name, value] : settings) setenv(name, value.c_str(), 1);
      setenv("TAVRIX_STATE_OUT", out.c_str(), 1);
      unsetenv("GTEST_SHUFFLE");
      execl("/proc/self/exe", "exact_state_child", "--gtest_filter=StateChild.Run", "--gtest_brief=1",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child run failed";
    return ReadAll(out);
  }

  std::string folder;
  int children = 0;
};

struct Cartridge {
  const char* name;  // its extension picks the machine
  std::function<std::vector<uint8_t>()> image;
};

const Cartridge kCartridges[] = {
    {"scene.gg", [] { return sega_programs::SceneImage(true, false, true); }},
    {"scene.sms", [] { return sega_programs::SceneImage(false, false, true); }},
    {"demo.gg", BuildGameGearDemo},
    {"busy.gb", [] { return BusyCartridge(false, true).image; }},
    {"busy.gbc", [] { return BusyCartridge(true, true).image; }},
    {"demo.gb", BuildDemoCartridge},
    {"mbc1_mode1.gb", [] { return gb_state_carts::Mbc1BankingCartridge().image; }},
    {"mbc3_clock.gb", [] { return gb_state_carts::ClockCartridge().image; }},
};

void PrintTo(const Cartridge& cart, std::ostream* out) { *out << cart.name; }

// One row a cartridge, named after it (scene_gg, busy_gbc ...).
class ExactStateRow : public ExactStateTest, public ::testing::WithParamInterface<Cartridge> {};

TEST_P(ExactStateRow, AStateGivesBackTheGameInAProcessOfItsOwn) {
  {
    const Cartridge& cart = GetParam();
    const std::string game = folder + "/" + cart.name;
    WriteAll(game, cart.image());
    for (int first : {1, 37, 300}) {
      SCOPED_TRACE(std::string(cart.name) + " after " + std::to_string(first) + " frames");
      const std::vector<uint8_t> saver = Child({{"TAVRIX_STATE_GAME", game}, {"TAVRIX_STATE_FIRST", std::to_string(first)}});
      // The saver's file: the state, the hashes, the state at the end (both
      // states of one size, fixed for the game).
      ASSERT_GT(saver.size(), 8u * kFramesAfter);
      const size_t stateBytes = (saver.size() - 8 * kFramesAfter) / 2;
      const std::vector<uint8_t> state(saver.begin(), saver.begin() + stateBytes);
      const std::vector<uint8_t> after(saver.begin() + stateBytes, saver.end());
      WriteAll(folder + "/state", state);
      // A run that took no state (its serialize is left out of the file, so
      // only its taking is compared): the same frames, the same end.
      if (first == 37) {
        const std::vector<uint8_t> plain = Child(
            {{"TAVRIX_STATE_GAME", game}, {"TAVRIX_STATE_FIRST", std::to_string(first)}, {"TAVRIX_STATE_NONE", "1"}});
        EXPECT_TRUE(plain == after) << "taking a state changed the run, or two runs differ";
      }
      for (int own : {0, 1}) {
        const std::vector<uint8_t> loader = Child({{"TAVRIX_STATE_GAME", game},
                                                   {"TAVRIX_STATE_FIRST", "-1"},
                                                   {"TAVRIX_STATE_OWN", std::to_string(own)},
                                                   {"TAVRIX_STATE_IN", folder + "/state"},
                                                   {"TAVRIX_STATE_FRAME", std::to_string(first)}});
        ASSERT_EQ(loader.size(), after.size()) << own << " frames of its own first";
        for (int i = 0; i < kFramesAfter; i++) {
          ASSERT_TRUE(std::equal(after.begin() + 8 * i, after.begin() + 8 * i + 8, loader.begin() + 8 * i))
              << "frame " << first + i << " differs after the load (" << own << " frames of its own first)";
        }
        EXPECT_TRUE(std::equal(after.begin() + 8 * kFramesAfter, after.end(), loader.begin() + 8 * kFramesAfter))
            << "the states after the runs differ (" << own << " frames of its own first)";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cartridges, ExactStateRow, ::testing::ValuesIn(kCartridges),
                         [](const ::testing::TestParamInfo<Cartridge>& info) {
                           std::string name = info.param.name;
                           for (char& c : name) c = c == '.' ? '_' : c;
                           return name;
                         });

}  // namespace
