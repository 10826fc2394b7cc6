// Palettes: the monochrome registers BGP, OBP0, OBP1 (grey levels written as
// whole colour words and converted at once) and the Game Boy Color palette
// memory behind BCPS/BCPD and OCPS/OCPD (converted later by the renderer,
// which the dirty masks tell what changed).
#include "core/gameboy/gb_io.h"
#include "core/gameboy/gb_io_internal.h"
#include "core/gameboy/gb_memory.h"

uint8_t paletteRgb15[128] = {};
uint16_t paletteHost[256] = {};
uint32_t bgPaletteIndex = 0;
uint32_t objPaletteIndex = 0;
uint8_t bgPaletteAutoInc = 0;
uint8_t objPaletteAutoInc = 0;
uint32_t bgPaletteDirty = 0;
uint32_t objPaletteDirty = 0;

namespace {

void SetColourWord(int word, uint16_t colour) {
  paletteRgb15[word * 2] = static_cast<uint8_t>(colour);
  paletteRgb15[word * 2 + 1] = static_cast<uint8_t>(colour >> 8);
  paletteHost[word] = rgb15ToHost ? rgb15ToHost[colour] : 0;
}

}  // namespace

void GbMonoPaletteWrite(uint16_t addr, uint8_t v) {
  if (gbCart.cgbMode) return;  // a colour game's palettes are its own
  // Kept in the image so that a read gives back the byte written.
  GbMemoryImage[addr] = v;
  const int firstWord = addr == 0xFF47 ? 0 : addr == 0xFF48 ? 32 : 36;
  const int firstColour = addr == 0xFF47 ? 0 : 1;  // object colour 0 is transparent
  for (int i = firstColour; i < 4; ++i) {
    SetColourWord(firstWord + i, kMonoShades[(v >> (2 * i)) & 3]);
  }
}

uint8_t GbPaletteRegisterRead(uint16_t addr) {
  switch (addr) {
    case 0xFF68: return static_cast<uint8_t>((bgPaletteIndex & 0x3F) | bgPaletteAutoInc);
    case 0xFF69: return paletteRgb15[bgPaletteIndex & 0x3F];
    case 0xFF6A: return static_cast<uint8_t>((objPaletteIndex & 0x3F) | objPaletteAutoInc);
    default: return paletteRgb15[64 + (objPaletteIndex & 0x3F)];
  }
}

void GbPaletteRegisterWrite(uint16_t addr, uint8_t v) {
  switch (addr) {
    case 0xFF68:
      bgPaletteAutoInc = v & 0x80;
      bgPaletteIndex = v & 0x3F;
      break;
    case 0xFF69: {
      const uint32_t n = bgPaletteIndex & 0x3F;
      bgPaletteDirty |= 1u << (n / 2);
      paletteRgb15[n] = v;
      if (bgPaletteAutoInc) ++bgPaletteIndex;
      break;
    }
    case 0xFF6A:
      objPaletteAutoInc = v & 0x80;
      objPaletteIndex = v & 0x3F;
      break;
    default: {
      const uint32_t n = objPaletteIndex & 0x3F;
      objPaletteDirty |= 1u << (n / 2);
      paletteRgb15[64 + n] = v;
      if (objPaletteAutoInc) ++objPaletteIndex;
      break;
    }
  }
}
