// A saved state gives back the game that saved it: run N frames, save, run
// M more; a machine started afresh (and one that has run a frame of its
// own) loads the state and runs the same M frames, picture for picture and
// sample for sample, and ends in the same state byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/sega/machine.h"
#include "core/sega/save_state.h"
#include "core/sega/titles.h"
#include "tests/sega/sega_fixture.h"
#include "tests/sega/sega_programs.h"

namespace {

constexpr int kFramesAfter = 120;  // M
constexpr int kSoundSamples = 1484;  // a stereo frame

struct Cartridge {
  const char* name;
  bool gameGear;
  std::vector<uint8_t> (*image)();
};

std::vector<uint8_t> GameGearScene() { return sega_programs::SceneImage(true, false, true); }
std::vector<uint8_t> MasterSystemScrollLocks() { return sega_programs::ScrollLockImage(); }

const Cartridge kCartridges[] = {
    {"Game Gear scene", true, GameGearScene},
    {"Master System scroll locks", false, MasterSystemScrollLocks},
};

// The buttons of frame f: every button pressed and let go at its own pace,
// Start (the Master System's Pause) among them.
uint32_t PadOf(int f) { return static_cast<uint32_t>(((f * 7) ^ (f >> 2)) & 0xFF); }

struct Recording {
  std::vector<uint32_t> pictures;  // CRC-32 of each frame's display memory
  std::vector<std::vector<int16_t>> sounds;
  std::vector<uint8_t> endState;
};

class StateRoundTripTest : public SegaMachineTest {
 protected:
  void Start(const Cartridge& cartridge) {
    StartMachine(cartridge.gameGear, cartridge.image());
    frame = 0;
  }

  // One frame through the machine's face with its picture and sound;
  // stereo on every third frame, so the output's sides change as they do
  // when a player switches, and no picture on every fifth, as with frame
  // skip.
  void Frame(Recording* record) {
    const int channels = frame % 3 == 0 ? 2 : 1;
    std::vector<int16_t> sound(kSoundSamples, 0);
    const PictureBuffer picture =
        frame % 5 == 4 ? PictureBuffer{} : PictureBuffer{display.data() + kOrigin, kPitch};
    display.assign(kDisplayBytes, 0xEE);
    Face().runFrame(PadOf(frame), picture, SoundSink{sound.data(), channels == 2 ? 1484 : 742, channels});
    if (record) {
      record->pictures.push_back(ComputeRomCrc(display.data(), display.size()));
      record->sounds.push_back(sound);
    }
    frame++;
  }

  std::vector<uint8_t> Save() {
    std::vector<uint8_t> state;
    Face().saveState(&state);
    return state;
  }

  void ExpectSameRun(const Recording& expected, const Recording& actual, const char* what) {
    ASSERT_EQ(actual.pictures.size(), expected.pictures.size());
    for (size_t f = 0; f < expected.pictures.size(); f++) {
      ASSERT_EQ(actual.pictures[f], expected.pictures[f]) << what << ": picture of frame " << f;
      ASSERT_EQ(actual.sounds[f], expected.sounds[f]) << what << ": sound of frame " << f;
    }
    EXPECT_TRUE(actual.endState == expected.endState) << what << ": the states after the run differ";
  }

  int frame = 0;
};

TEST_F(StateRoundTripTest, LoadedStateRunsOnAsTheGameThatSavedIt) {
  for (const Cartridge& cartridge : kCartridges) {
    for (int framesBefore : {1, 37, 300}) {
      SCOPED_TRACE(std::string(cartridge.name) + ", state after " + std::to_string(framesBefore) + " frames");
      // The run that saves.
      Start(cartridge);
      for (int f = 0; f < framesBefore; f++) Frame(nullptr);
      const std::vector<uint8_t> state = Save();
      EXPECT_TRUE(Save() == state) << "saving twice gives two states";
      const int resumeAt = frame;
      Recording saved;
      for (int f = 0; f < kFramesAfter; f++) Frame(&saved);
      saved.endState = Save();

      // The same start without the save in the middle: saving changed nothing.
      Start(cartridge);
      for (int f = 0; f < framesBefore; f++) Frame(nullptr);
      Recording unsaved;
      for (int f = 0; f < kFramesAfter; f++) Frame(&unsaved);
      unsaved.endState = Save();
      ExpectSameRun(saved, unsaved, "the run that did not save");

      // A machine that has run no frame, and one that has run one of its own.
      for (int ownFrames : {0, 1}) {
        Start(cartridge);
        for (int f = 0; f < ownFrames; f++) Frame(nullptr);
        std::string error;
        ASSERT_TRUE(Face().loadState(state.data(), state.size(), &error)) << error;
        frame = resumeAt;
        Recording loaded;
        for (int f = 0; f < kFramesAfter; f++) Frame(&loaded);
        loaded.endState = Save();
        ExpectSameRun(saved, loaded, ownFrames ? "loaded after a frame" : "loaded before any frame");
      }
    }
  }
}

// The scroll-lock program leaves in its states what the header has no room
// for: a check that the round trip above is not passing over empty fields.
TEST_F(StateRoundTripTest, ScrollLockProgramLeavesTheExtensionFieldsSet) {
  Start(kCartridges[1]);
  for (int f = 0; f < 37; f++) Frame(nullptr);
  EXPECT_EQ(sega.vdp.hScrollLock, 0x40u);
  EXPECT_EQ(sega.vdp.leftColumnBlank, 0x20u);
  EXPECT_EQ(sega.vdp.controlLatch, 1u);  // half a pair written after the last status read
  EXPECT_NE(sega.vdp.readBuffer, 0);
  EXPECT_NE(sega.psg.toneWait[0], 0u);
  EXPECT_EQ(sega.frameNumber, 37u);
}

// A reset leaves nothing of the game's run behind but what the console
// keeps: every other field of the state is as right after the start.
TEST_F(StateRoundTripTest, ResetGivesTheFieldsOfAFreshStart) {
  struct Range {
    size_t from, to;  // bytes [from, to) of the state file
    const char* what;
  };
  const Range kHeader[] = {
      {0, 4, "control latch"},        {12, 28, "mapper, scrolls, address"},
      {28, 32, "interrupt request"},  {44, 48, "display enable"},
      {52, 56, "frame interrupt enable"}, {64, 100, "register-derived fields"},
      {100, 104, "stereo"},           {104, 172, "zoom, colour RAM"},
      {172, 205, "Z80 registers"},    {206, 228, "Z80 flags and alternates"},
  };
  const Range kExtension[] = {
      {0, 8, "left column blank, horizontal scroll lock"},
      {16, 36, "line, cycles, frame number, pad ports"},
      {48, 56, "inbound ring indices"},
      {60, 68, "outbound ring indices"},
      {72, 4168, "link rings"},
  };
  for (const Cartridge& cartridge : kCartridges) {
    SCOPED_TRACE(cartridge.name);
    Start(cartridge);
    const std::vector<uint8_t> fresh = Save();
    for (int f = 0; f < 70; f++) Frame(nullptr);
    sega.outboundLink.writeIndex = 5;  // as if the game had sent on the link
    sega.outboundLink.ring[3] = 0x77;
    ResetSegaMachine();
    const std::vector<uint8_t> reset = Save();
    for (const Range& r : kHeader)
      EXPECT_TRUE(std::equal(fresh.begin() + r.from, fresh.begin() + r.to, reset.begin() + r.from)) << r.what;
    // The images differ (the work RAM stays): the blocks are found from the end.
    const size_t freshFields = fresh.size() - kStateCheckBytes - kStateExtensionFieldBytes;
    const size_t resetFields = reset.size() - kStateCheckBytes - kStateExtensionFieldBytes;
    for (const Range& r : kExtension)
      EXPECT_TRUE(std::equal(fresh.begin() + freshFields + r.from, fresh.begin() + freshFields + r.to,
                             reset.begin() + resetFields + r.from))
          << r.what;
  }
}

}  // namespace
