#include "core/gameboy/gb_names.h"

#include <cstdio>

#include "core/crc32.h"
#include "core/file_stem.h"

namespace {

constexpr size_t kTitleOffset = 0x134;
constexpr size_t kTitleBytes = 16;
constexpr size_t kTitleCharacters = 11;

// Header titles are Latin-1; the stem is UTF-8.
void AppendLatin1(std::string* text, uint8_t byte) {
  if (byte < 0x80) {
    *text += static_cast<char>(byte);
  } else {
    *text += static_cast<char>(0xC0 | (byte >> 6));
    *text += static_cast<char>(0x80 | (byte & 0x3F));
  }
}

}  // namespace

// The colour flag at 0x143 ends the longer titles.
std::string GbHeaderTitle(const uint8_t* image, size_t imageBytes) {
  std::string title;
  for (size_t at = kTitleOffset; at < kTitleOffset + kTitleBytes && at < imageBytes; at++) {
    if (image[at] < 0x20 || image[at] > 0x7E) break;
    title += static_cast<char>(image[at]);
  }
  while (!title.empty() && title.back() == ' ') title.pop_back();
  return title;
}

std::string GbTitleStem(const uint8_t* image, size_t imageBytes) {
  std::string title;
  size_t characters = 0;
  for (size_t i = 0; i < kTitleBytes && characters < kTitleCharacters; i++) {
    size_t at = kTitleOffset + i;
    if (at >= imageBytes || image[at] == 0) break;
    AppendLatin1(&title, image[at]);
    characters++;
  }
  return SanitizeFileStem(title);
}

std::string GbSaveStem(const uint8_t* image, size_t imageBytes) {
  std::string title = GbTitleStem(image, imageBytes);
  if (title.empty()) title = "GameBoy";
  BuildCrc32Table();
  char crc[16];
  std::snprintf(crc, sizeof crc, "-%08X", static_cast<unsigned>(Crc32(image, imageBytes)));
  return title + crc;
}
