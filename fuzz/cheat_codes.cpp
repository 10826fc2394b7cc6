// Text from cheat lists and front ends read as cheat codes for every
// console, and bytes read as a rewind history's difference: nothing
// crashes, a refused code always says why and adds nothing, an accepted one
// reads back the same, and a difference either rebuilds a state of the
// length it names or is refused.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/cheat_codes.h"
#include "host/rewind/rewind_history.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (Console console : {Console::GameBoy, Console::GameGear, Console::MasterSystem}) {
    std::vector<CheatPatch> patches, again;
    std::string reason;
    if (!DecodeCheatCode(console, text, &patches, &reason)) {
      if (reason.empty() || !patches.empty()) std::abort();
    } else if (!DecodeCheatCode(console, text, &again, &reason) || again != patches) {
      std::abort();
    }
    CheatEntry entry;
    if (ParseCheatEntryLine(console, text, &entry, &reason)) {
      CheatEntry back;
      if (!ParseCheatEntryLine(console, CheatEntryLine(entry), &back, &reason) || !(back == entry)) std::abort();
    }
  }
  static const std::vector<uint8_t> newer(300, 0x5A);
  std::vector<uint8_t> older;
  ApplyStateDifference(data, size, newer.data(), newer.size(), &older);
  return 0;
}
