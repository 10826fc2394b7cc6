// The rewind history and run-ahead over the machines' face: a rewound game
// is exactly where it was that many frames before, the history ends at its
// earliest frame and keeps to its limits, and run-ahead shows a press
// sooner while the sound stays the frames' own.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "host/loops/shown_frame.h"
#include "host/rewind/rewind_history.h"
#include "shell/demo_cartridge.h"
#include "shell/demo_game_gear.h"
#include "shell/shell_fixture.h"
#include "tests/gameboy/gb_cartridge_builder.h"

namespace {

constexpr int kPitch = 512;
constexpr uint32_t kRight = 0x08, kA = 0x10;

struct Game {
  const char* name;
  Console console;
  std::vector<uint8_t> (*image)();
};
std::vector<uint8_t> ColourCartRam() { return CartRamCartridge(4).image; }
const Game kGames[] = {
    {"Game Boy demo", Console::GameBoy, BuildDemoCartridge},
    {"Game Gear demo", Console::GameGear, BuildGameGearDemo},
    {"Game Boy Color with cartridge RAM", Console::GameBoy, ColourCartRam},
};

class RewindRunTest : public ShellTest {
 protected:
  void TearDown() override {
    rewindKeyHeld = false;
    if (face) face->end();
    settings = Settings{};
    ShellTest::TearDown();
  }

  void Start(const Game& game) {
    image = game.image();
    face = &FaceFor(game.console);
    GameImage start;
    start.console = game.console;
    start.bytes = image.data();
    start.size = image.size();
    std::string error;
    ASSERT_TRUE(face->load(start, &error)) << game.name << ": " << error;
    RestartRewindHistory(*face);
  }

  // One shown frame with its sound heard, as the desktop runs it; its picture.
  std::vector<uint8_t> Frame(uint32_t pad, int16_t* samples = nullptr) {
    std::vector<uint8_t> pixels(static_cast<size_t>(kPitch) * 240, 0);
    if (!samples) samples = heard;
    const SoundSink sound{samples, 744, 1};
    RunShownFrame(*face, pad, PictureBuffer{pixels.data(), kPitch}, sound);
    return pixels;
  }

  std::vector<uint8_t> State() {
    std::vector<uint8_t> state;
    face->saveState(&state);
    return state;
  }

  std::vector<uint8_t> image;
  const MachineFace* face = nullptr;
  int16_t heard[744] = {};
};

// Buttons that change now and then, the same for every run.
uint32_t PadAt(int frame) { return (frame / 7) % 3 == 0 ? kRight : (frame / 11) % 2 ? kA : 0; }

TEST_F(RewindRunTest, RewoundGameIsWhereItWasThatManyFramesBefore) {
  for (const Game& game : kGames) {
    SCOPED_TRACE(game.name);
    settings.rewind = 1;
    Start(game);
    std::vector<std::vector<uint8_t>> states{State()}, pictures{{}};
    for (int frame = 0; frame < 150; frame++) {
      pictures.push_back(Frame(PadAt(frame)));
      states.push_back(State());
    }
    rewindKeyHeld = true;
    for (int k = 1; k <= 60; k++) {
      const std::vector<uint8_t> shown = Frame(kA);  // buttons held while rewinding change nothing
      ASSERT_EQ(State(), states[150 - k]) << "after " << k << " frames back";
      ASSERT_EQ(shown, pictures[150 - k]) << "picture " << k << " frames back";
      EXPECT_EQ(RewoundFrames(), k);
    }
    // Let go: play goes on from there as it did the first time.
    rewindKeyHeld = false;
    for (int frame = 90; frame < 120; frame++) Frame(PadAt(frame));
    EXPECT_EQ(State(), states[120]);
    face->end();
    face = nullptr;
  }
}

TEST_F(RewindRunTest, HistoryEndsAtItsEarliestFrame) {
  settings.rewind = 1;
  settings.rewindSeconds = 10;  // 600 frames
  Start(kGames[0]);
  std::vector<std::vector<uint8_t>> states{State()};
  for (int frame = 0; frame < 700; frame++) {
    Frame(PadAt(frame));
    states.push_back(State());
  }
  EXPECT_EQ(RewindFrames(GameRewindHistory()), 600u);
  rewindKeyHeld = true;
  for (int k = 0; k < 650; k++) Frame(0);
  // States 101 to 700 were held; the oldest cannot be drawn, so the game
  // stays on the one after it.
  EXPECT_EQ(State(), states[102]);
  EXPECT_EQ(RewindFrames(GameRewindHistory()), 2u);
  EXPECT_EQ(RewoundFrames(), 598);
}

TEST_F(RewindRunTest, RewindOffKeepsNoHistoryAndTheKeyDoesNothing) {
  settings.rewind = 0;
  Start(kGames[0]);
  for (int frame = 0; frame < 30; frame++) Frame(PadAt(frame));
  const std::vector<uint8_t> before = State();
  rewindKeyHeld = true;
  Frame(0);
  EXPECT_NE(State(), before);  // played forward
  EXPECT_EQ(RewindFrames(GameRewindHistory()), 0u);
}

TEST_F(RewindRunTest, RunAheadShowsAPressSoonerButNeverBeforeIt) {
  constexpr int kPress = 40;
  auto firstChange = [&](uint32_t ahead) {
    settings.runAhead = ahead;
    Start(kGames[0]);
    std::vector<std::vector<uint8_t>> still;
    for (int frame = 0; frame < 60; frame++) still.push_back(Frame(0));
    face->end();
    Start(kGames[0]);
    int changed = -1;
    for (int frame = 0; frame < 60 && changed < 0; frame++)
      if (Frame(frame >= kPress ? kRight : 0) != still[frame]) changed = frame;
    face->end();
    face = nullptr;
    return changed;
  };
  const int plain = firstChange(0);
  ASSERT_GE(plain, kPress);
  for (uint32_t ahead : {1u, 2u, 4u}) {
    SCOPED_TRACE(ahead);
    EXPECT_EQ(firstChange(ahead), std::max(kPress, plain - static_cast<int>(ahead)));
  }
}

TEST_F(RewindRunTest, RunAheadSoundIsTheShownFramesOwn) {
  auto sound = [&](uint32_t ahead) {
    settings.runAhead = ahead;
    Start(kGames[0]);
    std::vector<int16_t> all, block(744);
    for (int frame = 0; frame < 90; frame++) {
      Frame(frame >= 30 ? kA : 0, block.data());  // the demo sounds a tone while A is held
      all.insert(all.end(), block.begin(), block.end());
    }
    face->end();
    face = nullptr;
    return all;
  };
  const std::vector<int16_t> plain = sound(0);
  ASSERT_NE(std::count(plain.begin(), plain.end(), plain[0]), static_cast<long>(plain.size()));  // a tone
  EXPECT_EQ(sound(2), plain);
}

// ---- The history's own record ------------------------------------------------

TEST(RewindHistoryTest, DifferencesRebuildTheOlderStateWhateverMoved) {
  std::mt19937 random(7);
  std::vector<uint8_t> base(5000);
  for (uint8_t& byte : base) byte = static_cast<uint8_t>(random() % 4 ? 0 : random());
  struct Case {
    const char* what;
    std::vector<uint8_t> (*newer)(std::vector<uint8_t>);
  };
  const Case kCases[] = {
      {"the same", [](std::vector<uint8_t> s) { return s; }},
      {"bytes changed in place", [](std::vector<uint8_t> s) { s[10] ^= 1; s[4000] ^= 0xFF; s[4001] = 9; return s; }},
      {"bytes put in", [](std::vector<uint8_t> s) { s.insert(s.begin() + 100, {1, 2, 3}); return s; }},
      {"bytes taken out", [](std::vector<uint8_t> s) { s.erase(s.begin() + 2000, s.begin() + 2005); return s; }},
      {"longer at the end", [](std::vector<uint8_t> s) { s.resize(s.size() + 100, 7); return s; }},
      {"shorter at the end", [](std::vector<uint8_t> s) { s.resize(3); return s; }},
      {"every byte other", [](std::vector<uint8_t> s) { for (uint8_t& b : s) b = static_cast<uint8_t>(b + 1); return s; }},
      {"empty", [](std::vector<uint8_t>) { return std::vector<uint8_t>(); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> newer = c.newer(base);
    std::vector<uint8_t> difference, rebuilt;
    EncodeStateDifference(base.data(), base.size(), newer.data(), newer.size(), &difference);
    ASSERT_TRUE(ApplyStateDifference(difference.data(), difference.size(), newer.data(), newer.size(), &rebuilt));
    EXPECT_EQ(rebuilt, base);
    EXPECT_LE(difference.size(), base.size() + 16);
  }
  // A difference that does not fit the state it is applied to is refused.
  std::vector<uint8_t> difference, rebuilt;
  EncodeStateDifference(base.data(), base.size(), base.data(), base.size(), &difference);
  EXPECT_FALSE(ApplyStateDifference(difference.data(), difference.size(), base.data(), 10, &rebuilt));
}

TEST(RewindHistoryTest, KeepsToItsByteLimitAndCountsWhatItHolds) {
  RewindHistory history;
  history.byteLimit = 64 * 1024;
  std::mt19937 random(3);
  std::vector<uint8_t> state(8000);
  std::vector<std::vector<uint8_t>> pushed;
  for (int frame = 0; frame < 400; frame++) {
    for (int i = 0; i < 300; i++) state[random() % state.size()] = static_cast<uint8_t>(random());
    RewindPush(&history, state, 0);
    pushed.push_back(state);
    EXPECT_LE(RewindBytes(history), history.byteLimit);
  }
  size_t counted = history.newest.size();
  for (const RewindStep& step : history.steps) counted += step.back.size();
  EXPECT_EQ(RewindBytes(history), counted);
  EXPECT_LT(RewindFrames(history), 400u);
  // What it still holds comes back in order.
  const size_t held = RewindFrames(history);
  for (size_t k = 1; k < held; k++) {
    ASSERT_TRUE(RewindPop(&history));
    ASSERT_EQ(history.newest, pushed[pushed.size() - 1 - k]);
  }
  EXPECT_FALSE(RewindPop(&history));
}

}  // namespace
