#include "core/file_stem.h"

std::string SanitizeFileStem(const std::string& name) {
  std::string stem;
  stem.reserve(name.size());
  for (size_t i = 0; i < name.size(); i++) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    const bool c1Control = c == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) < 0xA0 &&
                           static_cast<unsigned char>(name[i + 1]) >= 0x80;
    if (c1Control) {
      stem += '_';
      i++;  // both bytes of the two-byte sequence
    } else if (c == '/' || c < 0x20 || c == 0x7F) {
      stem += '_';
    } else {
      stem += name[i];
    }
  }
  return stem;
}
