// The names a Game Boy cartridge goes by: the title the window shows and the
// stem of its save files, read from the header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The cartridge's title as the window shows it: the printable ASCII of the
// header's title bytes (0x134-0x143) up to the first other byte, trailing
// blanks dropped; "" when there is none.
std::string GbHeaderTitle(const uint8_t* image, size_t imageBytes);
// The header title as a file stem: 16 bytes at 0x134, up to the first zero
// byte, cut to 11 characters, with "/" and control characters turned into
// "_" and other bytes above 0x7F read as Latin-1. Empty when untitled.
std::string GbTitleStem(const uint8_t* image, size_t imageBytes);
// The save-file stem of a cartridge: "<title>-<CRC>", the title stem (or
// "GameBoy" when untitled) and the image's CRC-32 in 8 upper-case hex
// digits, so that images titled alike (revisions, translations, hacks) never
// share a save file.
std::string GbSaveStem(const uint8_t* image, size_t imageBytes);
