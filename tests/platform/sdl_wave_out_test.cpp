// The SDL wave-out on SDL's dummy audio driver (set by the test runner): the
// audio thread plays the queued buffers in order and marks each done.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/wave_out.h"

namespace {

class SdlWaveOutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    if (!driver || std::string(driver) != "dummy") GTEST_SKIP() << "needs SDL_AUDIODRIVER=dummy";
    platformBackend = PlatformBackend::Sdl;
  }
  void TearDown() override {
    WaveOutClose();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    platformBackend = PlatformBackend::Headless;
  }
};

TEST_F(SdlWaveOutTest, BuffersArePlayedInOrderAndResetReturnsTheRest) {
  ASSERT_TRUE(WaveOutOpen(44100, 1)) << SDL_GetError();
  std::vector<uint8_t> samples(512, 0);  // 256 silent samples
  WaveBuffer buffers[4];
  for (WaveBuffer& buffer : buffers) {
    buffer.data = samples.data();
    buffer.length = static_cast<uint32_t>(samples.size());
    WaveOutPrepare(&buffer);
    WaveOutWrite(&buffer);
  }
  // Wait for the audio thread, not for a clock: it plays about 6 ms a buffer.
  auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!buffers[1].done.load() && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
  ASSERT_TRUE(buffers[1].done.load()) << "the audio callback never played the buffers";
  EXPECT_TRUE(buffers[0].done.load()) << "played in ring order";

  WaveBuffer late;
  late.data = samples.data();
  late.length = static_cast<uint32_t>(samples.size());
  WaveOutWrite(&late);
  WaveOutReset();
  for (WaveBuffer& buffer : buffers) EXPECT_TRUE(buffer.done.load());
  EXPECT_TRUE(late.done.load());
}

// No device: the run is told once on standard error in one line with SDL's
// reason, and later opens (every resume) neither ask SDL again nor repeat it.
TEST_F(SdlWaveOutTest, NoDeviceIsToldOnceAndNotAskedForAgain) {
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  testing::internal::CaptureStderr();
  bool first = WaveOutOpen(44100, 1);
  EXPECT_EQ(WaveOutQueuedBytes(), -1) << "nothing plays: the pacing keeps time by the clock";
  WaveBuffer buffer;
  std::vector<uint8_t> samples(16, 0);
  buffer.data = samples.data();
  buffer.length = 16;
  WaveOutWrite(&buffer);
  EXPECT_TRUE(buffer.done.load()) << "a write to no device is lost at once";
  setenv("SDL_AUDIODRIVER", "dummy", 1);  // a device would open now, but is not asked for
  bool second = WaveOutOpen(44100, 2);
  std::string told = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(first);
  EXPECT_FALSE(second);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  EXPECT_EQ(told.rfind("tavrix: no sound (the game runs silent): ", 0), 0u) << told;
  EXPECT_NE(told.find("no-such-driver"), std::string::npos) << "SDL's reason: " << told;
  EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
  WaveOutShutdown();  // the next run asks again
  EXPECT_TRUE(WaveOutOpen(44100, 1)) << SDL_GetError();
}

}  // namespace
