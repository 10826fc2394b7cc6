// Palettes: the monochrome registers BGP, OBP0, OBP1 (grey levels written as
// whole colour words and converted at once) and the Game Boy Color palette
// memory behind BCPS/BCPD and OCPS/OCPD (converted later by the renderer,
// which the dirty masks tell what changed).
#include "core/gameboy/gb_io.h"
#include "core/gameboy/gb_io_internal.h"
#include "core/gameboy/gb_memory.h"
#include "core/gameboy/gb_machine.h"

namespace {

// The colour words of one monochrome register; the picture shows its shades
// in the player's colours.
void SetMonoWords(uint16_t addr, uint8_t v) {
  const int firstWord = addr == 0xFF47 ? 0 : addr == 0xFF48 ? 32 : 36;
  const int firstColour = addr == 0xFF47 ? 0 : 1;  // object colour 0 is transparent
  for (int i = firstColour; i < 4; ++i) {
    const int shade = (v >> (2 * i)) & 3, word = firstWord + i;
    gb.paletteRgb15[word * 2] = static_cast<uint8_t>(kMonoShades[shade]);
    gb.paletteRgb15[word * 2 + 1] = static_cast<uint8_t>(kMonoShades[shade] >> 8);
    gb.paletteHost[word] = gb.game.monoHost[shade];
  }
}

}  // namespace

void GbMonoPaletteWrite(uint16_t addr, uint8_t v) {
  if (gb.cart.cgbMode) return;  // a colour game's palettes are its own
  // Kept in the image so that a read gives back the byte written.
  gb.memoryImage[addr] = v;
  SetMonoWords(addr, v);
}

void GbRefreshMonoPalettes() {
  if (gb.cart.cgbMode || gb.game.rom.empty()) return;
  for (uint16_t addr : {0xFF47, 0xFF48, 0xFF49}) SetMonoWords(addr, gb.memoryImage[addr]);
}

uint8_t GbPaletteRegisterRead(uint16_t addr) {
  switch (addr) {
    case 0xFF68: return static_cast<uint8_t>((gb.bgPaletteIndex & 0x3F) | gb.bgPaletteAutoInc);
    case 0xFF69: return gb.paletteRgb15[gb.bgPaletteIndex & 0x3F];
    case 0xFF6A: return static_cast<uint8_t>((gb.objPaletteIndex & 0x3F) | gb.objPaletteAutoInc);
    default: return gb.paletteRgb15[64 + (gb.objPaletteIndex & 0x3F)];
  }
}

void GbPaletteRegisterWrite(uint16_t addr, uint8_t v) {
  switch (addr) {
    case 0xFF68:
      gb.bgPaletteAutoInc = v & 0x80;
      gb.bgPaletteIndex = v & 0x3F;
      break;
    case 0xFF69: {
      const uint32_t n = gb.bgPaletteIndex & 0x3F;
      gb.bgPaletteDirty |= 1u << (n / 2);
      gb.paletteRgb15[n] = v;
      if (gb.bgPaletteAutoInc) ++gb.bgPaletteIndex;
      break;
    }
    case 0xFF6A:
      gb.objPaletteAutoInc = v & 0x80;
      gb.objPaletteIndex = v & 0x3F;
      break;
    default: {
      const uint32_t n = gb.objPaletteIndex & 0x3F;
      gb.objPaletteDirty |= 1u << (n / 2);
      gb.paletteRgb15[64 + n] = v;
      if (gb.objPaletteAutoInc) ++gb.objPaletteIndex;
      break;
    }
  }
}
