// The SDL wave-out on SDL's dummy audio driver (set by the test runner): the
// audio thread plays the queued buffers in order and marks each done.
#include <SDL.h>
#include <gtest/gtest.h>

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
  std::vector<uint8_t> samples(256, 0x80);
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

}  // namespace
