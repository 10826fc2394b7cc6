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

// Why an image may not be a game ("" when its header checksum or size is
// sound), as the desktop says it, to follow the file's name: a Game Boy
// image whose header checksum is wrong or that is too short for a header, a
// Sega image (its copier header gone) that is not whole 8 KB blocks. Such
// images still run: homebrew often has a wrong header.
std::string ImageRemark(Console console, const uint8_t* image, size_t imageBytes);
