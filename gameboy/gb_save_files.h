// Files the Game Boy machine keeps in the save folder: the stem that names
// them and the battery-backed cartridge RAM ("<stem>.sav").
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
// Files of earlier versions were named by the title alone. Each one
// ("<titleStem>.sav", ".sv0" to ".sv9") is renamed to the new stem when no
// file of the new name exists, so the first game of that title to start
// takes it over, once.
void GbTakeOverTitleSaves(const std::string& titleStem, const std::string& stem);

// Cartridge types (header byte 0x147) whose RAM is kept by a battery.
bool GbCartHasBattery(uint8_t cartridgeType);
// Bytes of battery RAM that the cartridge keeps: 0 without a battery, the
// header's RAM size (byte 0x149) otherwise, 512 for MBC2's built-in RAM, at
// most the 128 KB of cartridge RAM the machine has.
size_t GbBatteryRamBytes(uint8_t cartridgeType, uint8_t ramSizeCode);

// "<saveFolder><stem>.sav"
std::string GbBatteryPath(const std::string& stem);
// Reads the file into `ram` (at most `ramBytes` bytes; a short file fills
// only its own length). False when there is no file.
bool GbLoadBatteryRam(const std::string& path, uint8_t* ram, size_t ramBytes);
// False when it could not be written (reported; the previous file stays).
bool GbSaveBatteryRam(const std::string& path, const uint8_t* ram, size_t ramBytes);

// The whole battery file: the RAM, and after it, for a cartridge with a
// clock, the clock trailer (gb_clock.h). A file without a trailer (or of
// another length) loads its RAM and leaves the clock as it is.
bool GbLoadBatteryFile(const std::string& path, uint8_t* ram, size_t ramBytes, bool clock);
// The same as bytes: the file's length, and its contents to and from RAM
// and the clock.
size_t GbBatteryFileBytes(size_t ramBytes, bool clock);
void GbBatteryFromBytes(const uint8_t* bytes, size_t length, uint8_t* ram, size_t ramBytes, bool clock);
void GbBatteryToBytes(const uint8_t* ram, size_t ramBytes, bool clock, uint8_t* bytes);
bool GbSaveBatteryFile(const std::string& path, const uint8_t* ram, size_t ramBytes, bool clock);
