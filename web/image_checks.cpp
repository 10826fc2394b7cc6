#include "web/image_checks.h"

#include <cstdio>

namespace {

constexpr size_t kCopierHeaderBytes = 512;
constexpr size_t kSegaBankBytes = 16 * 1024;
constexpr size_t kSegaSizeStep = 8 * 1024;

// The Game Boy header checksum covers 0x134-0x14C and sits at 0x14D.
constexpr size_t kGbHeaderFirst = 0x134;
constexpr size_t kGbHeaderLast = 0x14C;
constexpr size_t kGbHeaderChecksum = 0x14D;
constexpr size_t kGbHeaderEnd = 0x150;

}  // namespace

size_t CopierHeaderBytes(Console console, size_t imageBytes) {
  if (console == Console::GameBoy) return 0;
  return imageBytes % kSegaBankBytes == kCopierHeaderBytes ? kCopierHeaderBytes : 0;
}

std::string ImageRemark(Console console, const uint8_t* image, size_t imageBytes) {
  char remark[128];
  if (console != Console::GameBoy) {
    // Sega cartridges hold whole 8 KB blocks of ROM.
    if (imageBytes % kSegaSizeStep == 0) return "";
    std::snprintf(remark, sizeof remark, "has an odd size (%zu bytes, not a whole number of 8 KB); it may not be a game",
                  imageBytes);
    return remark;
  }
  if (imageBytes < kGbHeaderEnd) {
    std::snprintf(remark, sizeof remark, "is too short for a Game Boy header (%zu bytes); it may not be a game",
                  imageBytes);
    return remark;
  }
  // The boot program refuses a cartridge whose header bytes do not give
  // the check byte.
  uint8_t sum = 0;
  for (size_t at = kGbHeaderFirst; at <= kGbHeaderLast; at++) sum = static_cast<uint8_t>(sum - image[at] - 1);
  if (sum == image[kGbHeaderChecksum]) return "";
  std::snprintf(remark, sizeof remark,
                "has a wrong header checksum (0x%02X, its header gives 0x%02X); it may not be a game",
                image[kGbHeaderChecksum], sum);
  return remark;
}
