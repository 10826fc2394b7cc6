// The Sega machine through its face: what the caller gives (picture, sound,
// options) changes what it receives and nothing of the machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/machine_face.h"
#include "tests/sega/sega_fixture.h"
#include "core/sega/save_state.h"
#include "tests/sega/sega_programs.h"

namespace {

class SegaFaceTest : public SegaMachineTest {
 protected:
  // Runs `frames` frames with stereo sound; the last frame's samples.
  std::vector<int16_t> RunFrames(int frames, bool withPicture) {
    std::vector<int16_t> sound(1484);
    for (int f = 0; f < frames; f++) {
      const PictureBuffer picture = withPicture ? PictureBuffer{display.data() + kOrigin, kPitch} : PictureBuffer{};
      Face().runFrame(0, picture, SoundSink{sound.data(), 1484, 2});
    }
    return sound;
  }
  std::vector<uint8_t> State() {
    std::vector<uint8_t> state;
    Face().saveState(&state);
    return state;
  }
};

TEST_F(SegaFaceTest, FramesWithoutAPictureRunAsFramesWithOne) {
  for (bool gameGear : {true, false}) {
    SCOPED_TRACE(gameGear ? "Game Gear" : "Master System");
    StartMachine(gameGear, sega_programs::SceneImage(gameGear, true));
    RunFrames(20, true);
    const std::vector<uint8_t> drawn = State();
    StartMachine(gameGear, sega_programs::SceneImage(gameGear, true));
    display.assign(kDisplayBytes, 0xEE);
    RunFrames(20, false);
    EXPECT_TRUE(State() == drawn);
    EXPECT_TRUE(std::all_of(display.begin(), display.end(), [](uint8_t b) { return b == 0xEE; }))
        << "a frame without a picture drew";
  }
}

TEST_F(SegaFaceTest, MutedChannelsLeaveTheMixAndNothingElse) {
  const std::vector<uint8_t> image = sega_programs::SceneImage(true, false, true);
  StartMachine(true, image);
  const std::vector<int16_t> heard = RunFrames(30, true);
  const std::vector<uint8_t> state = State();
  ASSERT_FALSE(std::all_of(heard.begin(), heard.end(), [](int16_t s) { return s == 0; })) << "the scene is silent";

  StartMachine(true, image);
  MachineOptions options;
  options.mutedChannels = 0x0F;
  Face().setOptions(options);
  const std::vector<int16_t> muted = RunFrames(30, true);
  EXPECT_TRUE(std::all_of(muted.begin(), muted.end(), [](int16_t s) { return s == 0; }));

  // One channel muted of four: some sound still, not the same.
  StartMachine(true, image);
  options.mutedChannels = 0x01;
  Face().setOptions(options);
  const std::vector<int16_t> three = RunFrames(30, true);
  EXPECT_NE(three, heard);
  EXPECT_NE(three, muted);
  // The chip ran as ever: only the output's carry-over differs.
  const std::vector<uint8_t> mutedState = State();
  ASSERT_EQ(mutedState.size(), state.size());
  EXPECT_TRUE(std::equal(state.begin(), state.begin() + kStateHeaderBytes, mutedState.begin()));
}

TEST_F(SegaFaceTest, FrameNumberCountsFramesFromTheStartOrAReset) {
  StartMachine(true, sega_programs::SceneImage(true, false));
  EXPECT_EQ(Face().frameNumber(), 0u);
  RunFrames(7, false);
  EXPECT_EQ(Face().frameNumber(), 7u);
  Face().reset();
  EXPECT_EQ(Face().frameNumber(), 0u);
  RunFrames(2, true);
  EXPECT_EQ(Face().frameNumber(), 2u);
}

}  // namespace
