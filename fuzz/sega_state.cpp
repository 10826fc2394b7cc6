// Arbitrary bytes as a Game Gear / Master System state file, loaded into a
// machine running a program that draws tiles and sprites and plays tones,
// then 10 frames with sound: a damaged or foreign file must not crash it.
// The first byte picks the console (bit 0) and the form of the file
// (fuzz/state_input.h): a sealed state must load, a damaged one must be
// refused with the machine untouched.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/sega_machine_harness.h"
#include "fuzz/state_input.h"
#include "core/sega/save_state.h"
#include "tests/sega/sega_programs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<uint8_t> gameGearImage = sega_programs::SceneImage(true, false);
  static const std::vector<uint8_t> masterSystemImage = sega_programs::SceneImage(false, false);
  if (size == 0) return 0;
  const bool gameGear = (data[0] & 1) == 0;
  const std::vector<uint8_t>& image = gameGear ? gameGearImage : masterSystemImage;
  if (!sega_fuzz::StartMachine(gameGear, image.data(), image.size())) return 0;
  sega_fuzz::RunFrames(1);
  const fuzz_state::Form form = fuzz_state::FormOf(data[0] >> 1);
  const std::vector<uint8_t> file = fuzz_state::Shape(form, data + 1, size - 1, kStateHeaderBytes, kStateImageBytes);
  const MachineFace& face = sega_fuzz::Face();
  std::vector<uint8_t> before;
  face.saveState(&before);
  const bool loaded = face.loadState(file.data(), file.size(), nullptr);
  if (form == fuzz_state::Form::Sealed && !loaded) __builtin_trap();
  if (form == fuzz_state::Form::SealedThenDamaged || !loaded) {
    std::vector<uint8_t> after;
    face.saveState(&after);
    if (loaded || after != before) __builtin_trap();  // refused, and nothing changed
  }
  sega_fuzz::RunFrames(10);
  // What was restored saves again.
  std::vector<uint8_t> saved;
  face.saveState(&saved);
  sega_fuzz::StopMachine();
  return 0;
}
