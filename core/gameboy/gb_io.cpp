// The handlers of the 0xF000-0xFFFF page: a branch on the register address.
// Sound registers, palettes and the DMA engines have files of their own.
#include "core/gameboy/gb_io.h"

#include "core/gameboy/gb_cpu.h"
#include "core/gameboy/gb_debug.h"
#include "core/gameboy/gb_io_internal.h"
#include "core/gameboy/gb_memory.h"
#include "core/gameboy/gb_machine.h"


namespace {

// DIV counts up once every 256 cycles from the last write.
uint8_t DivRead() {
  const uint16_t elapsed = static_cast<uint16_t>(gb.timer.cycleCounter - gb.timer.divBase);
  return static_cast<uint8_t>(elapsed >> 8);
}

void TacWrite(uint8_t v) {
  gb.timer.tac = v;
  gb.timer.timerEnabled = v & 4;
  gb.timer.timerPeriod = GbTimerPeriod(v);
  gb.timer.timerNext = static_cast<uint16_t>(gb.timer.cycleCounter + gb.timer.timerPeriod);
}

void VbkWrite(uint8_t v) {
  if (gb.hdmaActive) return;  // the bank stays while an HBlank DMA copies into it
  gb.vramBankOffset = (v & 1) * 0x2000;
  GbMapVramBank();
}

void SvbkWrite(uint8_t v) {
  gb.memoryImage[0xFF70] = v;
  gb.wramBank = v & 7;
  if (gb.wramBank == 0) gb.wramBank = 1;
  GbMapWramBank();
}

uint8_t Key1Read() {
  if (gb.speedFactor == 2) return 0x80;
  return (gb.memoryImage[0xFF4D] & 1) ? 0x01 : 0x7E;
}

}  // namespace

uint8_t HighPageRead(uint16_t addr) {
  uint8_t* image = gb.memoryImage;
  // The registers games poll (LY, STAT) come first; the sound block is
  // looked for among the rest.
  switch (addr) {
    case 0xFF00: return gb.padRows[gb.padSelect & 3];
    case 0xFF02: return image[addr] | 0x7C;
    case 0xFF04: return DivRead();
    case 0xFF05: return gb.timer.tima;
    case 0xFF06: return gb.timer.tma;  // reads give back what was written
    case 0xFF07: return gb.timer.tac;
    case 0xFF0F: return gb.interruptFlags;
    case 0xFF40: return gb.lcd.lcdc;
    case 0xFF41: return gb.lcd.stat | 0x80;
    case 0xFF42: return gb.lcd.scy;
    case 0xFF43: return gb.lcd.scx;
    case 0xFF44: return GbLyAsRead(gb.lcd.ly);
    case 0xFF45: return gb.lcd.lyc;
    case 0xFF46: return 0;
    case 0xFF4D: return Key1Read();
    case 0xFF4F: return gb.vramBankOffset != 0 ? 1 : 0;
    case 0xFF51: case 0xFF52: case 0xFF53: case 0xFF54: case 0xFF55: return GbHdmaRegisterRead(addr);
    case 0xFF56: return image[addr] | 0x02;
    case 0xFF68: case 0xFF69: case 0xFF6A: case 0xFF6B: return GbPaletteRegisterRead(addr);
    case 0xFF6C: return image[addr] & 0x01;
    case 0xFF75: return image[addr] & 0x70;
    case 0xFF76: case 0xFF77: return 0;
    default:
      if (addr >= 0xFF10 && addr <= 0xFF3F) return GbSoundRegisterRead(addr);
      return image[addr];  // plain memory (SB, TMA and the rest, IE)
  }
}

void HighPageWrite(uint16_t addr, uint8_t v) {
  uint8_t* image = gb.memoryImage;
  if (addr >= 0xFF10 && addr <= 0xFF3F) {
    GbSoundRegisterWrite(addr, v);
    return;
  }
  switch (addr) {
    case 0xFF00: gb.padSelect = static_cast<uint8_t>((v & 0x30) >> 4); break;
    case 0xFF02:
      image[addr] = v;
      // No transfer takes place; the byte a game sends is still worth seeing.
      if ((v & 0x80) && gb.game.byteOut) gb.game.byteOut(image[0xFF01]);
      break;
    case 0xFF04: gb.timer.divBase = gb.timer.cycleCounter; break;
    case 0xFF05: gb.timer.tima = v; break;
    case 0xFF06: gb.timer.tma = v; break;
    case 0xFF07: TacWrite(v); break;
    case 0xFF0F: gb.interruptFlags = v; break;
    case 0xFF40:
      if ((v & 0x80) && !(gb.lcd.lcdc & 0x80)) {
        // Switched on: LY restarts, and the first frame is not shown.
        gb.lcd.ly = 0;
        gb.lcdFirstFrame = 1;
      }
      gb.lcd.lcdc = v;
      break;
    case 0xFF41: gb.lcd.stat = static_cast<uint8_t>((gb.lcd.stat & 0x07) | (v & 0x78)); break;
    case 0xFF42: gb.lcd.scy = v; break;
    case 0xFF43: gb.lcd.scx = v; break;
    case 0xFF44: image[addr] = v; break;  // LY itself is the frame loop's
    case 0xFF45: gb.lcd.lyc = v; break;
    case 0xFF46: GbOamDma(v); break;
    case 0xFF47: case 0xFF48: case 0xFF49: GbMonoPaletteWrite(addr, v); break;
    case 0xFF4A: gb.lcd.wy = v; image[addr] = v; break;
    case 0xFF4B: gb.lcd.wxMinus7 = v - 7; image[addr] = v; break;
    case 0xFF4D: gb.speedSwitchArmed = v & 1; image[addr] = v; break;
    case 0xFF4F: VbkWrite(v); break;
    case 0xFF51: case 0xFF52: case 0xFF53: case 0xFF54: case 0xFF55: GbHdmaRegisterWrite(addr, v); break;
    case 0xFF68: case 0xFF69: case 0xFF6A: case 0xFF6B: GbPaletteRegisterWrite(addr, v); break;
    case 0xFF70: SvbkWrite(v); break;
    case 0xFFFF: gb.interruptEnable = v; image[addr] = v; break;
    default: image[addr] = v; break;  // plain memory
  }
}
