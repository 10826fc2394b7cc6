// A state gives back the very game that saved it, through the machine's
// face: run N frames, save, run M more recording each frame's picture and
// sound; a freshly loaded machine (one that has run no frame, and one that
// has run a frame of its own) loads the state and runs the same M frames:
// the same pictures and samples, the same state at the end byte for byte.
// A run that saves nothing ends the same way.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/machine_face.h"
#include "tests/gameboy/gb_cartridge_builder.h"
#include "tests/gameboy/gb_state_cartridges.h"

namespace {

constexpr int kFramesAfter = 120;
constexpr int64_t kHostStart = 1798119930;  // the host's clock at every start

// Buttons by frame number, the same on every run.
uint32_t PadAt(int frame) {
  if (frame % 50 < 8) return 0x08 | 0x10;
  if (frame % 70 < 3) return 0x80;
  if (frame % 90 < 5) return 0x01 | 0x20;
  return 0;
}

uint64_t Fnv(uint64_t hash, const std::vector<uint8_t>& bytes) {
  for (uint8_t b : bytes) hash = (hash ^ b) * 0x100000001B3ull;
  return hash;
}
uint64_t Fnv(uint64_t hash, const std::vector<int16_t>& samples) {
  for (int16_t s : samples) hash = (hash ^ static_cast<uint16_t>(s)) * 0x100000001B3ull;
  return hash;
}

struct Row {
  const char* name;
  std::function<std::vector<uint8_t>()> image;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

const Row kRows[] = {
    {"busy_mbc1", [] { return BusyCartridge(false, true).image; }},
    {"busy_colour", [] { return BusyCartridge(true, true).image; }},
    {"mbc1_mode1_ram_banks", [] { return gb_state_carts::Mbc1BankingCartridge().image; }},
    {"mbc3_clock", [] { return gb_state_carts::ClockCartridge().image; }},
};

class ExactState : public ::testing::TestWithParam<Row> {
 protected:
  const MachineFace& face = FaceFor(Console::GameBoy);
  std::vector<uint8_t> image;
  // The caller's picture starts as something no frame draws.
  std::vector<uint8_t> pixels = std::vector<uint8_t>(160 * 144 * 2, 0x5A);
  std::vector<int16_t> samples = std::vector<int16_t>(735 * 2);

  void SetUp() override { image = GetParam().image(); }
  void TearDown() override { face.end(); }

  void Load() {
    GameImage game;
    game.bytes = image.data();
    game.size = image.size();
    game.hostSeconds = kHostStart;
    ASSERT_TRUE(face.load(game, nullptr));
    std::fill(pixels.begin(), pixels.end(), 0x5A);
  }
  // Frames `first` to `first + count - 1`: a hash of each one's picture and sound.
  std::vector<uint64_t> Run(int first, int count) {
    std::vector<uint64_t> hashes;
    for (int frame = first; frame < first + count; frame++) {
      face.runFrame(PadAt(frame), PictureBuffer{pixels.data(), 320}, SoundSink{samples.data(), 735 * 2, 2});
      hashes.push_back(Fnv(Fnv(0xCBF29CE484222325ull, pixels), samples));
    }
    return hashes;
  }
  std::vector<uint8_t> State() {
    std::vector<uint8_t> state;
    face.saveState(&state);
    return state;
  }
};

TEST_P(ExactState, AStateGivesBackTheGameThatSavedIt) {
  for (int first : {1, 37, 300}) {
    SCOPED_TRACE(std::to_string(first) + " frames before the state");
    Load();
    Run(0, first);
    const std::vector<uint8_t> state = State();
    const std::vector<uint64_t> after = Run(first, kFramesAfter);
    const std::vector<uint8_t> end = State();

    // The same run without the save: saving changed nothing.
    Load();
    Run(0, first);
    EXPECT_TRUE(Run(first, kFramesAfter) == after) << "saving a state changed the run, or two runs differ";
    EXPECT_TRUE(State() == end);

    for (int own : {0, 1}) {
      SCOPED_TRACE(std::to_string(own) + " frames of its own first");
      Load();
      for (int i = 0; i < own; i++) Run(1000 + i, 1);
      std::string error;
      ASSERT_TRUE(face.loadState(state.data(), state.size(), &error)) << error;
      const std::vector<uint64_t> loaded = Run(first, kFramesAfter);
      for (int i = 0; i < kFramesAfter; i++) ASSERT_EQ(loaded[i], after[i]) << "frame " << first + i << " differs";
      EXPECT_TRUE(State() == end) << "the states after the runs differ";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cartridges, ExactState, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
