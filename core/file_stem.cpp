#include "core/file_stem.h"

#include <strings.h>

#include <cstring>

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

bool EndsWithIgnoringCase(const std::string& name, const char* suffix) {
  const size_t length = std::strlen(suffix);
  return name.size() >= length && strcasecmp(name.c_str() + name.size() - length, suffix) == 0;
}
