#include "core/gameboy/gb_frame_loop.h"

#include <cstring>
#include <vector>

#include "core/gameboy/gb_clock.h"
#include "core/gameboy/gb_cpu.h"
#include "core/gameboy/gb_io.h"
#include "core/gameboy/gb_lcd.h"
#include "core/gameboy/gb_machine.h"
#include "core/gameboy/gb_memory.h"
#include "core/gameboy/gb_sound.h"

namespace {


inline void RequestVBlank() { gb.interruptFlags |= 0x01; }

// The STAT interrupt line: up while one enabled condition holds (LY = LYC,
// or the mode `mode` with its bit); the interrupt is asked for only as it
// rises, so a second condition coming true under the first asks for none.
void StatLine(int mode) {
  const uint8_t s = gb.lcd.stat;
  constexpr uint8_t kModeBits[4] = {0x08, 0x10, 0x20, 0x00};
  const bool up = ((s & 0x44) == 0x44) || (s & kModeBits[mode]);
  if (up && !gb.statLine) gb.interruptFlags |= 0x02;
  gb.statLine = up ? 1 : 0;
}

void LcdOnLine() {
  GbLcdRegs& lcd = gb.lcd;
  if (lcd.ly == 0) gb.frameNumber++;
  uint8_t s = lcd.stat & 0x78;
  if (lcd.ly == lcd.lyc) s |= 0x04;
  if (lcd.ly < 144) {
    lcd.stat = s | 2;
    StatLine(2);
    GbCpuRun(80);
    if (gb.lcdFirstFrame) {
      // Worked out as ever, shown as the LCD-off colour.
      uint8_t* const picture = gb.picture;
      gb.picture = nullptr;
      GbRenderLine();
      gb.picture = picture;
      GbBlankLine(lcd.ly);
    } else {
      GbRenderLine();
    }
    lcd.stat |= 3;
    StatLine(3);
    GbCpuRun(169);
    if (gb.hdmaActive) GbHdmaLineStep();
    lcd.stat &= 0xFC;
    StatLine(0);
    // During HBlank the processor already reads the next line's number.
    lcd.ly++;
    GbCpuRun(207);
    lcd.ly--;
  }
  if (lcd.ly >= 144) {
    lcd.stat = s | 1;
    if (lcd.ly == 144) {
      // The line's first 72 cycles still count as the HBlank before them.
      StatLine(0);
      GbCpuRun(72);
      RequestVBlank();
      StatLine(1);
      GbCpuRun(376);
    } else if (lcd.ly == 154) {
      // The last line reads as line 0 for its final 376 cycles.
      StatLine(1);
      GbCpuRun(80);
      lcd.ly = 0;
      GbCpuRun(376);
      lcd.ly = 154;
    } else {
      StatLine(1);
      GbCpuRun(456);
    }
  }
  lcd.ly = static_cast<uint8_t>((lcd.ly + 1) % kGbLinesPerFrame);
  if (lcd.ly == 0) gb.lcdFirstFrame = 0;
}

void LcdOffLine() {
  // The whole picture goes blank at once, as the screen does.
  if (!gb.pictureBlanked) {
    for (int line = 0; line < 144; line++) GbBlankLine(line);
    gb.pictureBlanked = 1;
  }
  GbLcdOff();
  GbCpuRun(456);
}

void SoundStep() {
  if (gb.frameLineCount != 0 && gb.frameLineCount != 77) return;
  GbSampleBlock& block = gb.samples;
  if (!block.data) return;
  // The two halves cover the whole block, the second one sample longer when
  // the count is odd.
  const int32_t channels = gb.outputChannels == 2 ? 2 : 1;
  const int32_t total = block.count / channels, first = total / 2;
  const int32_t n = gb.frameLineCount == 0 ? first : total - first;
  if (block.filled < 0 || block.filled + n * channels > block.count) return;
  GbSoundHalfFrame(block.data + block.filled, n);
  block.filled += n * channels;
}

void ClearSoundState() {
  GbSoundRegs& s = gb.sound;
  s.ch1On = s.ch2On = s.ch3On = s.ch4On = 0;
  std::memset(gb.soundGen.waveSamples, 0, sizeof gb.soundGen.waveSamples);
  s.ch1Length = s.ch2Length = s.ch3Length = s.ch4Length = 0;
  s.ch1LengthReload = s.ch2LengthReload = s.ch3LengthReload = s.ch4LengthReload = 0;
  s.ch1Frequency = 0x801;  // silent until NR13 or NR14 is written
  s.ch2Frequency = s.ch3Frequency = 0x7FF;
  s.ch4Volume = 0;
}

constexpr uint8_t kWaveRamPattern[16] = {0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF,
                                         0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF};

}  // namespace

void GbReset() {
  // What a reset keeps: the game, its clock and the RAM its battery keeps.
  GbGame game = std::move(gb.game);
  const GbClockState clock = gb.clock;
  std::vector<uint8_t> battery;
  if (game.batteryBytes > 0) battery.assign(gb.cartRam, gb.cartRam + kGbCartRamBytes);
  GbMachineClear();
  gb.game = std::move(game);
  gb.clock = clock;
  if (!battery.empty()) std::memcpy(gb.cartRam, battery.data(), battery.size());
  if (gb.game.rom.empty()) return;  // no game
  GbBuildMemoryMap();
  GbReadCartHeader();

  GbMapReset();
  ClearSoundState();
  HighPageWrite(0xFF40, 0x91);  // LCDC
  HighPageWrite(0xFF47, 0xFC);  // BGP
  HighPageWrite(0xFF48, 0xFF);  // OBP0
  HighPageWrite(0xFF49, 0xFF);  // OBP1
  HighPageWrite(0xFF26, 0xF1);  // NR52
  HighPageWrite(0xFF24, 0x77);  // NR50
  gb.lcd.ly = 0;

  // Straight into the image, not through the wave log: the unpacked samples stay 0.
  std::memcpy(gb.memoryImage + 0xFF30, kWaveRamPattern, sizeof kWaveRamPattern);
  std::memset(gb.paletteRgb15, 0xCD, sizeof gb.paletteRgb15);
  // A colour game's host colours come from those words, as after a state
  // load: a game that never writes its palettes shows the same before and
  // after one.
  if (gb.cart.cgbMode) gb.bgPaletteDirty = gb.objPaletteDirty = 0xFFFFFFFFu;
  GbCpuReset();
}

void GbUpdatePad(uint32_t pad) {
  auto pressed = [pad](uint32_t mask) { return (pad & mask) != 0; };
  constexpr uint32_t kUp = 0x01, kDown = 0x02, kLeft = 0x04, kRight = 0x08;
  constexpr uint32_t kA = 0x10, kB = 0x20, kSelect = 0x40, kStart = 0x80;
  uint8_t both = 0xCF, buttons = 0xDF, directions = 0xEF;
  if (pressed(kRight | kA)) both &= ~0x01;
  if (pressed(kLeft | kB)) both &= ~0x02;
  if (pressed(kUp | kSelect)) both &= ~0x04;
  if (pressed(kDown | kStart)) both &= ~0x08;
  if (pressed(kA)) buttons &= ~0x01;
  if (pressed(kB)) buttons &= ~0x02;
  if (pressed(kSelect)) buttons &= ~0x04;
  if (pressed(kStart)) buttons &= ~0x08;
  if (pressed(kRight)) directions &= ~0x01;
  if (pressed(kLeft)) directions &= ~0x02;
  if (pressed(kUp)) directions &= ~0x04;
  if (pressed(kDown)) directions &= ~0x08;
  const uint8_t before = GbPadLines();
  gb.padRows[0] = both;
  gb.padRows[1] = buttons;
  gb.padRows[2] = directions;
  GbPadLinesChanged(before);
}

void GbLcdOff() {
  // LY reads 0 and the mode 0; the comparison with LYC goes on.
  gb.lcd.ly = 0;
  gb.lcd.stat = static_cast<uint8_t>((gb.lcd.stat & 0x78) | (gb.lcd.lyc == 0 ? 0x04 : 0));
  gb.statLine = 0;
}

void GbLineStep() {
  if (gb.lcd.lcdc & 0x80) LcdOnLine();
  else LcdOffLine();
  SoundStep();
  if (gb.cart.rtcPresent) GbClockCount(456);
  gb.frameLineCount++;
}
