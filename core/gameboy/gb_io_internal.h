// The register groups behind HighPageRead / HighPageWrite, each in a file of
// its own. Only the gb_io files include this.
#pragma once

#include <cstdint>

// 0xFF10-0xFF3F: channel registers, NR50-NR52, wave RAM.
uint8_t GbSoundRegisterRead(uint16_t addr);
void GbSoundRegisterWrite(uint16_t addr, uint8_t v);

// 0xFF02 (SB is plain memory).
uint8_t GbSerialControlRead();
void GbSerialControlWrite(uint8_t v);

// 0xFF46 and 0xFF51-0xFF55.
void GbOamDma(uint8_t v);
uint8_t GbHdmaRegisterRead(uint16_t addr);
void GbHdmaRegisterWrite(uint16_t addr, uint8_t v);

// 0xFF47-0xFF49 and 0xFF68-0xFF6B.
void GbMonoPaletteWrite(uint16_t addr, uint8_t v);
uint8_t GbPaletteRegisterRead(uint16_t addr);
void GbPaletteRegisterWrite(uint16_t addr, uint8_t v);
