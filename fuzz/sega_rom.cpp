// Arbitrary bytes as a Game Gear image, run for 10 frames with sound: no
// image may make the machine read or write outside its blocks.
#include <cstddef>
#include <cstdint>

#include "fuzz/sega_machine_harness.h"
#include "host/rom_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > static_cast<size_t>(kMaxRomImageBytes)) return 0;
  if (!sega_fuzz::StartMachine(true, data, size)) return 0;
  sega_fuzz::RunFrames(10);
  sega_fuzz::StopMachine();
  return 0;
}
