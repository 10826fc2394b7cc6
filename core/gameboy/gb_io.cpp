// The handlers of the 0xF000-0xFFFF page: a branch on the register address.
// Sound registers, palettes and the DMA engines have files of their own.
#include "core/gameboy/gb_io.h"

#include "core/gameboy/gb_cpu.h"
#include "core/gameboy/gb_frame_loop.h"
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

// The Color's own registers (speed switch, banks, HDMA, infrared, colour
// palettes) are not there on the original Game Boy: they read 0xFF and
// writes go nowhere.
inline bool OnColor() { return gb.game.model != GbModel::Monochrome; }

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
    case 0xFF02: return GbSerialControlRead();
    case 0xFF04: return DivRead();
    case 0xFF05: return gb.timer.tima;
    case 0xFF06: return gb.timer.tma;  // reads give back what was written
    case 0xFF07: return gb.timer.tac;
    case 0xFF0F: return gb.interruptFlags | 0xE0;  // bits 5-7 read as 1
    case 0xFF40: return gb.lcd.lcdc;
    case 0xFF41: return gb.lcd.stat | 0x80;
    case 0xFF42: return gb.lcd.scy;
    case 0xFF43: return gb.lcd.scx;
    case 0xFF44: return GbLyAsRead(gb.lcd.ly);
    case 0xFF45: return gb.lcd.lyc;
    case 0xFF46: return image[addr];  // the last source written
    case 0xFF4D: return OnColor() ? Key1Read() : 0xFF;
    case 0xFF4F: return OnColor() ? (gb.vramBankOffset != 0 ? 1 : 0) : 0xFF;
    case 0xFF51: case 0xFF52: case 0xFF53: case 0xFF54: case 0xFF55:
      return OnColor() ? GbHdmaRegisterRead(addr) : 0xFF;
    case 0xFF56: return OnColor() ? image[addr] | 0x02 : 0xFF;
    case 0xFF68: case 0xFF69: case 0xFF6A: case 0xFF6B: return OnColor() ? GbPaletteRegisterRead(addr) : 0xFF;
    case 0xFF6C: return OnColor() ? image[addr] & 0x01 : 0xFF;
    case 0xFF70: return OnColor() ? image[addr] : 0xFF;
    case 0xFF75: return OnColor() ? image[addr] & 0x70 : 0xFF;
    case 0xFF76: case 0xFF77: return OnColor() ? 0 : 0xFF;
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
    case 0xFF00: {
      const uint8_t before = GbPadLines();
      gb.padSelect = static_cast<uint8_t>((v & 0x30) >> 4);
      GbPadLinesChanged(before);
      break;
    }
    case 0xFF02: GbSerialControlWrite(v); break;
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
      if (!(v & 0x80) && (gb.lcd.lcdc & 0x80)) GbLcdOff();  // at once, not at the next line
      gb.lcd.lcdc = v;
      break;
    case 0xFF41: gb.lcd.stat = static_cast<uint8_t>((gb.lcd.stat & 0x07) | (v & 0x78)); break;
    case 0xFF42: gb.lcd.scy = v; break;
    case 0xFF43: gb.lcd.scx = v; break;
    case 0xFF44: image[addr] = v; break;  // LY itself is the frame loop's
    case 0xFF45: gb.lcd.lyc = v; break;
    case 0xFF46:
      image[addr] = v;
      GbOamDma(v);
      break;
    case 0xFF47: case 0xFF48: case 0xFF49: GbMonoPaletteWrite(addr, v); break;
    case 0xFF4A: gb.lcd.wy = v; image[addr] = v; break;
    case 0xFF4B: gb.lcd.wxMinus7 = v - 7; image[addr] = v; break;
    case 0xFF4D: if (OnColor()) { gb.speedSwitchArmed = v & 1; image[addr] = v; } break;
    case 0xFF4F: if (OnColor()) VbkWrite(v); break;
    case 0xFF51: case 0xFF52: case 0xFF53: case 0xFF54: case 0xFF55:
      if (OnColor()) GbHdmaRegisterWrite(addr, v);
      break;
    case 0xFF68: case 0xFF69: case 0xFF6A: case 0xFF6B: if (OnColor()) GbPaletteRegisterWrite(addr, v); break;
    case 0xFF70: if (OnColor()) SvbkWrite(v); break;
    case 0xFFFF: gb.interruptEnable = v; image[addr] = v; break;
    default: image[addr] = v; break;  // plain memory
  }
}

uint8_t GbPadLines() { return gb.padRows[gb.padSelect & 3] & 0x0F; }

void GbPadLinesChanged(uint8_t before) {
  // A selected line going from released (1) to pressed (0).
  if (!(before & ~GbPadLines() & 0x0F)) return;
  gb.interruptFlags |= 0x10;
  if (gb.cpu.halted == kGbStopped) {
    gb.cpu.halted = 0;
    gb.cpu.pc = static_cast<uint16_t>(gb.cpu.pc + 1);  // past STOP, as a HALT is left
  }
}
