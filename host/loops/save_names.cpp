#include "host/loops/save_names.h"

#include <cstdio>

#include "core/crc32.h"
#include "host/save_files.h"
#include "core/sega/titles.h"

std::string SegaSaveStem(uint32_t crc) {
  const char* title = LookUpTitle(crc);
  if (title) return SanitizeFileStem(title);
  char stem[32];
  std::snprintf(stem, sizeof stem, "%s-%08X", kUnlistedGameName, static_cast<unsigned>(crc));
  return stem;
}
