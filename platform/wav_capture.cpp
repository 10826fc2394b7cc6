// The --wav capture: every buffer written to the wave-out, appended to one
// RIFF file of signed 16-bit PCM. The header is brought up to date whenever
// the device closes, so the file is whole after every game run.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/backend.h"

namespace {

FILE* wavFile = nullptr;
int wavRate = 44100;
int wavChannels = 0;       // fixed by the first device opened
uint32_t wavDataBytes = 0;
// Why the file is not whole (the first failure), or empty.
std::string wavError;
void NoteFailure() {
  if (wavError.empty()) wavError = std::strerror(errno ? errno : EIO);
}
// RIFF sizes are 32-bit; stop before the counts would wrap.
constexpr uint32_t kMaxDataBytes = 0xFFFFFFFFu - 64;

void Put32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; i++) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
void Put16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

void WriteHeader() {
  int channels = wavChannels ? wavChannels : 1;
  uint8_t header[44];
  std::copy_n("RIFF", 4, header);
  Put32(header + 4, 36 + wavDataBytes);
  std::copy_n("WAVEfmt ", 8, header + 8);
  Put32(header + 16, 16);  // format chunk length
  Put16(header + 20, 1);   // PCM
  Put16(header + 22, static_cast<uint16_t>(channels));
  Put32(header + 24, static_cast<uint32_t>(wavRate));
  Put32(header + 28, static_cast<uint32_t>(wavRate * channels * 2));  // bytes per second
  Put16(header + 32, static_cast<uint16_t>(channels * 2));            // block alignment
  Put16(header + 34, 16);                                             // bits per sample
  std::copy_n("data", 4, header + 36);
  Put32(header + 40, wavDataBytes);
  long end = std::ftell(wavFile);
  if (std::fseek(wavFile, 0, SEEK_SET) != 0 || std::fwrite(header, 1, sizeof header, wavFile) != sizeof header)
    NoteFailure();
  if (std::fseek(wavFile, end < 44 ? 44 : end, SEEK_SET) != 0) NoteFailure();
}

}  // namespace

bool WavCaptureStart(const std::string& path) {
  WavCaptureEnd();
  wavError.clear();
  wavFile = std::fopen(path.c_str(), "wb");
  if (!wavFile) {
    NoteFailure();
    return false;
  }
  wavChannels = 0;
  wavDataBytes = 0;
  WriteHeader();
  return wavError.empty();
}

void WavCaptureFormat(int rate, int channels) {
  if (!wavFile || wavChannels) return;
  wavRate = rate;
  wavChannels = channels;
}

// A file has one format; a later run in the other channel count (the stereo
// setting changed between pause and resume) is mixed down or spread out.
void WavCaptureAppend(const int16_t* samples, uint32_t count, int channels) {
  if (!wavFile || !wavChannels) return;
  constexpr uint32_t kRun = 2048;  // samples converted at a time
  int16_t converted[kRun];
  uint8_t bytes[2 * kRun];
  while (count) {
    uint32_t used = 0, produced = 0;
    if (channels == wavChannels) {
      used = produced = count < kRun ? count : kRun;
      std::copy_n(samples, used, converted);
    } else if (channels == 2) {  // stereo into a mono file
      for (; used + 1 < count && produced < kRun; used += 2)
        converted[produced++] = static_cast<int16_t>((samples[used] + samples[used + 1]) >> 1);
      if (used + 1 >= count) used = count;  // an odd trailing sample is dropped
    } else {  // mono into a stereo file
      for (; used < count && produced + 2 <= kRun; used++) {
        converted[produced++] = samples[used];
        converted[produced++] = samples[used];
      }
    }
    for (uint32_t i = 0; i < produced; i++) Put16(bytes + 2 * i, static_cast<uint16_t>(converted[i]));  // little-endian
    const uint32_t length = 2 * produced;
    if (wavDataBytes + length > kMaxDataBytes) return;
    // The header counts what reached the file, so a full disk leaves a
    // shorter but well-formed file.
    const size_t written = std::fwrite(bytes, 1, length, wavFile);
    if (written < length) NoteFailure();
    wavDataBytes += static_cast<uint32_t>(written);
    samples += used;
    count -= used;
  }
}

void WavCaptureFlush() {
  if (!wavFile) return;
  WriteHeader();
  if (std::fflush(wavFile) != 0) NoteFailure();
}

void WavCaptureEnd() {
  if (!wavFile) return;
  WriteHeader();
  if (std::fflush(wavFile) != 0 || std::ferror(wavFile)) NoteFailure();
  if (std::fclose(wavFile) != 0) NoteFailure();
  wavFile = nullptr;
}

std::string WavCaptureError() { return wavError; }
