// Arbitrary bytes as a cartridge image, run by the Z80 on the console's map
// for a bounded number of line slices with interrupts raised now and then.
// An odd first byte also loads the processor record from the first 56 bytes
// (any interrupt mode, bus byte or halt state a damaged save could hold).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "host/rom_loader.h"
#include "core/sega/memory.h"
#include "core/sega/z80.h"

namespace {

const uint8_t* input = nullptr;
size_t inputSize = 0;
size_t readAt = 0;

uint8_t FuzzPortRead(uint8_t port) {
  if (inputSize == 0) return port;
  return input[readAt++ % inputSize];
}

void FuzzPortWrite(uint8_t, uint8_t, int32_t) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  input = data;
  inputSize = size;
  readAt = 0;
  // An exact-size copy, so a read past the image is caught.
  std::vector<uint8_t> image(data, data + size);
  sega.RomImage = size ? image.data() : nullptr;
  sega.romSize = static_cast<int32_t>(size);
  sega.romBankCount = sega.romSize / 16384;
  sega.romBankMask = sega.romBankCount - 1;
  SmsMapReset();
  Z80Reset();
  sega.InterruptRequest = 0;
  if (size >= kZ80StateBytes && (data[0] & 1)) Z80LoadState(data);
  z80PortRead = FuzzPortRead;
  z80PortWrite = FuzzPortWrite;

  const uint8_t pattern = size ? data[size - 1] : 0;
  for (int line = 0; line < 600; line++) {
    if ((pattern & 0x0F) && line % (pattern & 0x0F) == 0) sega.InterruptRequest |= kIrqRequest;
    if ((pattern & 0x80) && line % 97 == 0) sega.InterruptRequest |= kNmiRequest;
    Z80Run(228);
  }

  sega.RomImage = nullptr;  // the target's own
  SegaMachineFree();
  sega.romSize = 0;
  return 0;
}
