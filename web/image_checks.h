// What the page checks of an image before a machine gets it: the copier
// header of Sega images, and the header checksum and image size that tell a
// damaged or hand-made file (which still runs, with a word to the player).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/machine_face.h"

// Bytes a copier put ahead of whole 16 KB banks; 0 when none.
size_t CopierHeaderBytes(Console console, size_t imageBytes);

// The one-line remark about an image that may not run as it should ("" when
// its header checksum or size is sound), without the file's name.
std::string ImageRemark(Console console, const uint8_t* image, size_t imageBytes);
