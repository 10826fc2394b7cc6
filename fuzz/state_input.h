// Fuzz input as a state file, three ways, so that both the check at the end
// of the file and the restore behind it are reached: the bytes as they are;
// sealed (the first headerBytes as the header, the rest decoded into an
// image, encoded again and closed with a valid check), which must load; and
// sealed with one bit flipped, which must be refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/state_encoding.h"

namespace fuzz_state {

enum class Form { AsIs, Sealed, SealedThenDamaged };

inline Form FormOf(uint8_t selector) { return static_cast<Form>(selector % 3); }

inline std::vector<uint8_t> Shape(Form form, const uint8_t* data, size_t size, size_t headerBytes,
                                  size_t imageBytes) {
  if (form == Form::AsIs) return std::vector<uint8_t>(data, data + size);
  std::vector<uint8_t> file(headerBytes, 0);
  for (size_t i = 0; i < headerBytes && i < size; i++) file[i] = data[i];
  std::vector<uint8_t> image(imageBytes);
  const size_t rest = size > headerBytes ? size - headerBytes : 0;
  DecodeZeroRuns(data + (size - rest), rest, image.data(), image.size());
  EncodeZeroRuns(image.data(), image.size(), &file);
  AppendStateCheck(&file);
  if (form == Form::SealedThenDamaged) {
    // Which bit: from the input's first bytes, anywhere in the file.
    size_t at = 0;
    for (size_t i = 0; i < 4 && i < size; i++) at = at << 8 | data[i];
    file[at % file.size()] ^= static_cast<uint8_t>(1u << (at % 8));
  }
  return file;
}

}  // namespace fuzz_state
