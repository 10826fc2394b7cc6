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

}  // namespace

size_t CopierHeaderBytes(Console console, size_t imageBytes) {
  if (console == Console::GameBoy) return 0;
  return imageBytes % kSegaBankBytes == kCopierHeaderBytes ? kCopierHeaderBytes : 0;
}

std::string ImageRemark(Console console, const uint8_t* image, size_t imageBytes) {
  if (console != Console::GameBoy) {
    if (imageBytes % kSegaSizeStep == 0) return "";
    return "the image size (" + std::to_string(imageBytes) +
           " bytes) is not a multiple of 8 KB; the game may not run as it should";
  }
  if (imageBytes <= kGbHeaderChecksum) return "the image is too short to hold a Game Boy header; the game may not run";
  uint8_t sum = 0;
  for (size_t at = kGbHeaderFirst; at <= kGbHeaderLast; at++) sum = static_cast<uint8_t>(sum - image[at] - 1);
  if (sum == image[kGbHeaderChecksum]) return "";
  char remark[128];
  std::snprintf(remark, sizeof remark,
                "the header checksum is wrong (0x%02X, the header gives 0x%02X); the game may not run as it should",
                image[kGbHeaderChecksum], sum);
  return remark;
}
