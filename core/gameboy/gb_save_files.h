// The Game Boy cartridge's battery file: which cartridges keep one, how much
// RAM it holds, and its bytes to and from the machine (the file itself is
// written by the front ends through the face).
#pragma once

#include <cstddef>
#include <cstdint>

// Cartridge types (header byte 0x147) whose RAM is kept by a battery.
bool GbCartHasBattery(uint8_t cartridgeType);
// Bytes of battery RAM that the cartridge keeps: 0 without a battery, the
// header's RAM size (byte 0x149) otherwise, 512 for MBC2's built-in RAM, at
// most the 128 KB of cartridge RAM the machine has.
size_t GbBatteryRamBytes(uint8_t cartridgeType, uint8_t ramSizeCode);

// The battery file: the RAM, and after it, for a cartridge with a clock, the
// clock trailer (gb_clock.h). Its length; its bytes from the RAM and the
// clock; and back, where a file without a trailer (or of another length)
// fills the RAM and leaves the clock as it is, and a longer file of earlier
// versions gives its first bytes.
size_t GbBatteryFileBytes(size_t ramBytes, bool clock);
void GbBatteryToBytes(const uint8_t* ram, size_t ramBytes, bool clock, uint8_t* bytes);
// `hostSeconds`: the host's UNIX time now, which the clock moves on to.
void GbBatteryFromBytes(const uint8_t* bytes, size_t length, uint8_t* ram, size_t ramBytes, bool clock,
                        int64_t hostSeconds = 0);
