// The stems that name a game's save files ("<stem>.sav", "<stem>.sv0" ...),
// handed to the machines when a game starts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The header title as a file stem: 16 bytes at 0x134, up to the first zero
// byte, cut to 11 characters, with "/" and control characters turned into
// "_" and other bytes above 0x7F read as Latin-1. Empty when untitled.
std::string GbTitleStem(const uint8_t* image, size_t imageBytes);
// The save-file stem of a cartridge: "<title>-<CRC>", the title stem (or
// "GameBoy" when untitled) and the image's CRC-32 (host/crc32.h) in 8
// upper-case hex digits, so that images titled alike (revisions,
// translations, hacks) never share a save file.
std::string GbSaveStem(const uint8_t* image, size_t imageBytes);
