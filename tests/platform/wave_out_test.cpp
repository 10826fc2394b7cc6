#include "platform/wave_out.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/clock.h"
#include "platform/platform.h"

namespace {

uint32_t Le32(const std::vector<uint8_t>& bytes, size_t at) {
  // The top byte is widened to unsigned before its shift, since 0x80 or more moved up 24 bits does
  // not fit a signed int. There is no bounds check: at + 3 must lie inside the vector.
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}
uint32_t Le16(const std::vector<uint8_t>& bytes, size_t at) { return bytes[at] | bytes[at + 1] << 8; }

// Signed 16-bit samples as the machine's bytes, as the sound output hands them over.
std::vector<uint8_t> SampleBytes(std::initializer_list<int16_t> samples) {
  std::vector<uint8_t> bytes(2 * samples.size());
  std::memcpy(bytes.data(), samples.begin(), bytes.size());
  return bytes;
}

class WaveOutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/tavrix-wav-XXXXXX";
    folder = mkdtemp(pattern);
    wavPath = folder + "/out.wav";
  }
  void TearDown() override {
    PlatformShutdown();
    std::filesystem::remove_all(folder);
  }
  std::vector<uint8_t> ReadWav() {
    std::ifstream in(wavPath, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  // The buffer only points into the vector, so both must stay alive and the vector must not be
  // resized while the buffer is queued.
  void Write(WaveBuffer* buffer, std::vector<uint8_t>* bytes) {
    buffer->data = bytes->data();
    buffer->length = static_cast<uint32_t>(bytes->size());
    WaveOutPrepare(buffer);
    WaveOutWrite(buffer);
  }
  std::string folder, wavPath;
};

TEST_F(WaveOutTest, HeadlessWritesAreDoneAtOnceAndCapturedWithACorrectHeader) {
  PlatformOptions options;
  options.backend = PlatformBackend::Headless;
  options.wavPath = wavPath;
  ASSERT_TRUE(PlatformInit(options));
  ASSERT_TRUE(WaveOutOpen(44100, 2));
  std::vector<uint8_t> first = SampleBytes({0x1234, -2, 0x1234, -2}), second = SampleBytes({-32768, 32767});
  WaveBuffer a, b;
  Write(&a, &first);
  EXPECT_TRUE(a.done.load());
  Write(&b, &second);
  WaveOutClose();

  std::vector<uint8_t> wav = ReadWav();  // whole after every close
  ASSERT_EQ(wav.size(), 44u + 12u);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(Le32(wav, 4), 36u + 12u);
  EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(Le32(wav, 16), 16u);
  EXPECT_EQ(Le16(wav, 20), 1u);       // PCM
  EXPECT_EQ(Le16(wav, 22), 2u);       // channels
  EXPECT_EQ(Le32(wav, 24), 44100u);   // rate
  EXPECT_EQ(Le32(wav, 28), 176400u);  // bytes per second
  EXPECT_EQ(Le16(wav, 32), 4u);       // block alignment
  EXPECT_EQ(Le16(wav, 34), 16u);      // bits
  EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
  EXPECT_EQ(Le32(wav, 40), 12u);
  // Signed 16-bit little-endian, as written.
  EXPECT_EQ(std::vector<uint8_t>(wav.begin() + 44, wav.end()),
            (std::vector<uint8_t>{0x34, 0x12, 0xFE, 0xFF, 0x34, 0x12, 0xFE, 0xFF, 0x00, 0x80, 0xFF, 0x7F}));

  // A resumed game in mono keeps appending to the stereo file.
  ASSERT_TRUE(WaveOutOpen(44100, 1));
  std::vector<uint8_t> mono = SampleBytes({0x3031, -0x4041});
  Write(&a, &mono);
  PlatformShutdown();
  wav = ReadWav();
  ASSERT_EQ(wav.size(), 44u + 20u);
  EXPECT_EQ(Le32(wav, 40), 20u);
  EXPECT_EQ(std::vector<uint8_t>(wav.begin() + 56, wav.end()),
            (std::vector<uint8_t>{0x31, 0x30, 0x31, 0x30, 0xBF, 0xBF, 0xBF, 0xBF}));
}

// A stereo game into a mono file (stereo switched on between a pause and
// the resume): each pair is mixed down to its mean.
TEST_F(WaveOutTest, StereoIntoAMonoFileIsMixedDown) {
  PlatformOptions options;
  options.backend = PlatformBackend::Headless;
  options.wavPath = wavPath;
  ASSERT_TRUE(PlatformInit(options));
  ASSERT_TRUE(WaveOutOpen(44100, 1));
  WaveOutClose();
  ASSERT_TRUE(WaveOutOpen(44100, 2));
  std::vector<uint8_t> stereo = SampleBytes({1000, 3000, -32768, -32768, 32767, 32767, -5, 0});
  WaveBuffer a;
  Write(&a, &stereo);
  PlatformShutdown();
  const std::vector<uint8_t> wav = ReadWav();
  ASSERT_EQ(wav.size(), 44u + 8u);
  EXPECT_EQ(Le16(wav, 22), 1u);
  EXPECT_EQ(std::vector<uint8_t>(wav.begin() + 44, wav.end()), SampleBytes({2000, -32768, 32767, -3}));
}

TEST_F(WaveOutTest, HeldBuffersStayBusyUntilFinishedAndResetReturnsThemAll) {
  PlatformOptions options;
  options.backend = PlatformBackend::Headless;
  ASSERT_TRUE(PlatformInit(options));
  ASSERT_TRUE(WaveOutOpen(44100, 1));
  WaveOutHoldBuffers(true);
  std::vector<uint8_t> bytes(16, 0);
  WaveBuffer buffers[3];
  for (WaveBuffer& buffer : buffers) Write(&buffer, &bytes);
  for (WaveBuffer& buffer : buffers) EXPECT_FALSE(buffer.done.load());
  ASSERT_TRUE(WaveOutFinishQueued(1));
  EXPECT_FALSE(buffers[0].done.load());
  EXPECT_TRUE(buffers[1].done.load());
  EXPECT_FALSE(buffers[2].done.load());
  WaveOutReset();
  EXPECT_TRUE(buffers[0].done.load());
  EXPECT_TRUE(buffers[2].done.load());
  EXPECT_FALSE(WaveOutFinishQueued(0));
  WaveOutHoldBuffers(false);
}

TEST_F(WaveOutTest, UnwritableWavFileIsToldWithItsReason) {
  struct Case {
    std::string path;
    const char* reason;
  } cases[] = {
      {folder + "/no/such/folder/out.wav", "No such file or directory"},
      {folder, "Is a directory"},
      {"/dev/full", "No space left on device"},  // the header's write reaches it at shutdown
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    PlatformOptions options;
    options.backend = PlatformBackend::Headless;
    options.wavPath = c.path;
    EXPECT_TRUE(PlatformInit(options)) << "the run goes on without the file";
    PlatformShutdown();
    // Read after the shutdown, because a write error can surface as late as the final flush.
    EXPECT_EQ(WavCaptureError(), c.reason);
  }
  PlatformOptions options;
  options.backend = PlatformBackend::Headless;
  options.wavPath = folder + "/fine.wav";
  ASSERT_TRUE(PlatformInit(options));
  PlatformShutdown();
  EXPECT_EQ(WavCaptureError(), "");
}

}  // namespace

// The headless virtual device pulls 100 samples (200 bytes) every 100 / 44.1
// ms of the virtual clock through the audio callback's own code; a buffer
// holds 300 samples.
class VirtualDeviceTest : public ::testing::Test {
 protected:
  static constexpr double kPullMs = 100 / 44.1;
  void SetUp() override {
    UseVirtualClock(true);
    PlatformOptions options;
    options.backend = PlatformBackend::Headless;
    options.virtualClock = true;
    ASSERT_TRUE(PlatformInit(options));
    WaveOutUseVirtualDevice(44100, 100);
    ASSERT_TRUE(WaveOutOpen(44100, 1));
    for (auto& bytes : data) bytes.assign(600, 0);
    for (int i = 0; i < 4; i++) {
      buffers[i].data = data[i].data();
      buffers[i].length = 600;
      WaveOutPrepare(&buffers[i]);
    }
  }
  void TearDown() override {
    PlatformShutdown();
    WaveOutUseVirtualDevice(0, 0);
    UseVirtualClock(false);
  }
  // Time passes; the device makes its pulls when next asked.
  void Play(double milliseconds) {
    AdvanceVirtualClock(milliseconds);
    WaveOutQueuedBytes();
  }
  std::vector<uint8_t> data[4];
  WaveBuffer buffers[4];
};

// Pulls fall at whole multiples of kPullMs from the open; the test looks
// half-way between two.
TEST_F(VirtualDeviceTest, StartsWithTwoBuffersAndWaitsForTwoAgainAfterRunningDry) {
  EXPECT_EQ(WaveOutPullSamples(), 100);
  uint32_t underruns = WaveOutUnderruns();
  WaveOutWrite(&buffers[0]);
  EXPECT_EQ(WaveOutQueuedBytes(), -1) << "not playing: nothing to pace by";
  Play(10.5 * kPullMs);
  EXPECT_EQ(WaveOutQueuedBytes(), -1) << "one buffer does not start the device";
  EXPECT_FALSE(buffers[0].done.load());

  WaveOutWrite(&buffers[1]);
  Play(kPullMs);  // two buffers: the next pull starts playing
  EXPECT_EQ(WaveOutQueuedBytes(), 2 * (500 + 50)) << "half of the last pull is still to play";
  Play(3 * kPullMs);
  EXPECT_TRUE(buffers[0].done.load());
  EXPECT_FALSE(buffers[1].done.load());
  Play(2 * kPullMs);
  EXPECT_TRUE(buffers[1].done.load()) << "played in order";
  EXPECT_EQ(WaveOutUnderruns(), underruns);
  Play(kPullMs);
  EXPECT_EQ(WaveOutUnderruns(), underruns + 1) << "the next pull found nothing";

  // Dry: one buffer waits for a second before anything plays again.
  WaveOutWrite(&buffers[2]);
  Play(10 * kPullMs);
  EXPECT_FALSE(buffers[2].done.load());
  EXPECT_EQ(WaveOutQueuedBytes(), -1);
  EXPECT_EQ(WaveOutUnderruns(), underruns + 1) << "waiting to start again is not running dry";
  WaveOutWrite(&buffers[3]);
  Play(7 * kPullMs);
  EXPECT_TRUE(buffers[2].done.load());
  EXPECT_TRUE(buffers[3].done.load());
}

// A device that takes a second to start plays every buffer queued before
// it, and is "starting" from the start level until it plays, or for 3 s at
// most.
TEST_F(VirtualDeviceTest, ADeviceThatStartsLatePlaysEveryBuffer) {
  WaveOutClose();
  WaveOutUseVirtualDevice(44100, 100, 1000);  // the first pull a second after the open
  ASSERT_TRUE(WaveOutOpen(44100, 1));
  WaveOutWrite(&buffers[0]);
  EXPECT_FALSE(WaveOutStarting()) << "below the start level";
  WaveOutWrite(&buffers[1]);
  EXPECT_TRUE(WaveOutStarting());
  Play(60);
  WaveOutWrite(&buffers[2]);
  WaveOutWrite(&buffers[3]);
  Play(800);
  EXPECT_TRUE(WaveOutStarting());
  for (WaveBuffer& buffer : buffers) EXPECT_FALSE(buffer.done.load()) << "none given up";
  Play(200 + kPullMs);
  EXPECT_FALSE(WaveOutStarting()) << "playing";
  Play(12 * kPullMs);
  for (WaveBuffer& buffer : buffers) EXPECT_TRUE(buffer.done.load()) << "all played, in order";
  EXPECT_EQ(WaveOutQueuedBytes(), -1) << "ran dry";
  WaveOutWrite(&buffers[0]);
  WaveOutWrite(&buffers[1]);
  EXPECT_FALSE(WaveOutStarting()) << "after running dry the device is no longer starting";
  WaveOutClose();

  WaveOutUseVirtualDevice(44100, 100, 10000);  // a device that never seems to start
  ASSERT_TRUE(WaveOutOpen(44100, 1));
  WaveOutWrite(&buffers[0]);
  WaveOutWrite(&buffers[1]);
  Play(2990);
  EXPECT_TRUE(WaveOutStarting());
  Play(20);
  EXPECT_FALSE(WaveOutStarting()) << "waited for 3 s at most";
}
