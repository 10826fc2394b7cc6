// The frame loop: cycles per frame, LY and the interrupts it raises, the
// joypad rows, frame counting, the title and slot 0 at the end of a run.
#include <vector>

#include "core/gameboy/gb_save_files.h"
#include "core/gameboy/gb_machine.h"
#include "host/launch.h"
#include "host/loops/game_run.h"
#include "tests/gameboy/gb_machine_harness.h"

namespace {

using FrameLoopTest = GbMachineTest;

// Processor cycles handed out over one frame (cycleCounter wraps at 16 bits).
uint32_t CyclesOfOneFrame() {
  uint16_t before = gb.timer.cycleCounter;
  RunGameFrame();
  return static_cast<uint16_t>(gb.timer.cycleCounter - before);
}

struct CycleCase {
  const char* name;
  bool lcdOff;
  bool doubleSpeed;
  uint32_t cycles;
};

TEST_F(FrameLoopTest, CyclesPerFrameFollowTheLcdAndTheSpeed) {
  const CycleCase cases[] = {
      {"LCD on", false, false, 144 * 456 + 448 + 9 * 456 + 456},
      {"LCD off", true, false, 155 * 456},
      {"LCD on, double speed", false, true, 2 * 70672},
  };
  for (const CycleCase& c : cases) {
    SCOPED_TRACE(c.name);
    GbCartridge cart = IdleCartridge(c.doubleSpeed ? 0x80 : 0x00);
    GbCode code;
    code.Di();
    if (c.lcdOff) code.Io(0x40, 0x11);
    if (c.doubleSpeed) code.Io(0x4D, 0x01).Stop();
    code.Spin();
    cart.Place(code);
    ASSERT_TRUE(Start(cart));
    RunFrames(2);  // the set-up has run
    EXPECT_EQ(gb.speedFactor, c.doubleSpeed ? 2 : 1);
    EXPECT_EQ(CyclesOfOneFrame(), c.cycles % 65536);
    End();
  }
}

TEST_F(FrameLoopTest, LyCountsZeroTo154AndNeverReads155) {
  // Marks 0xC100 + LY for every LY value the processor reads.
  GbCartridge cart;
  GbCode code;
  code.Di().LdH(0xC1);
  uint16_t loop = code.Here();
  code.LdhFrom(0x44).LdLA().LdHlN(1).Jr(loop);
  cart.Place(code);
  ASSERT_TRUE(Start(cart));
  RunFrames(3);
  for (int ly = 0; ly < 256; ly++) {
    SCOPED_TRACE(ly);
    EXPECT_EQ(gb.memoryImage[0xC100 + ly], ly < 155 ? 1 : 0);
  }
  EXPECT_EQ(gb.lcd.ly, 0);  // a frame ends with line 0 due
}

TEST_F(FrameLoopTest, LastLineReads154BrieflyThenZero) {
  // Counts loop passes that read LY 154 (at 0xC000) and LY 0 (at 0xC001).
  GbCartridge cart;
  GbCode code;
  code.Di();
  uint16_t loop = code.Here();
  code.LdhFrom(0x44).LdHl(0xC000).Cp(154);
  uint16_t toCount = code.Here();
  code.Raw({0x28, 0x00});            // JR Z,count (patched below)
  code.Raw({0x2C, 0xB7}).JrNz(loop);  // INC L; OR A; JR NZ,loop
  uint16_t count = code.Here();
  code.IncHlMem().Jr(loop);
  code.bytes[toCount - code.origin + 1] = static_cast<uint8_t>(count - (toCount + 2));
  cart.Place(code);
  ASSERT_TRUE(Start(cart));
  RunFrames(2);
  gb.memoryImage[0xC000] = gb.memoryImage[0xC001] = 0;
  RunFrames(1);
  int reads154 = gb.memoryImage[0xC000], reads0 = gb.memoryImage[0xC001];
  // 80 cycles of 154, then 376 + 456 cycles of 0 (the end of line 154 and line 0).
  EXPECT_GE(reads154, 1);
  EXPECT_GE(reads0, 4 * reads154);
}

TEST_F(FrameLoopTest, CoincidenceAtLycZeroFiresOncePerFrameAtLineZero) {
  // The STAT handler records LY at each interrupt from 0xC000 on.
  GbCartridge cart;
  GbCode handler(0x48);
  handler.LdhFrom(0x44).LdHlIncA().Reti();
  cart.Place(handler);
  GbCode code;
  code.Di().LdHl(0xC000).Io(0x45, 0x00).Io(0x41, 0x40).Io(0x0F, 0x00).Io(0xFF, 0x02).Ei().Spin();
  cart.Place(code);
  ASSERT_TRUE(Start(cart));
  RunFrames(1);
  uint16_t start = static_cast<uint16_t>(gb.cpu.h << 8 | gb.cpu.l);
  RunFrames(4);
  uint16_t end = static_cast<uint16_t>(gb.cpu.h << 8 | gb.cpu.l);
  EXPECT_EQ(end - start, 4);
  for (uint16_t a = 0xC000; a < end; a++) EXPECT_EQ(gb.memoryImage[a], 0) << a;
}

struct StatCase {
  const char* name;
  uint8_t select;  // STAT bits 3-6
  uint8_t lyc;
  int line;
  bool stat;       // IF bit 1 requested during the line step
  uint8_t mode;    // STAT bits 0-1 after it
};

TEST_F(FrameLoopTest, InterruptsAreRequestedOnTheirLines) {
  const StatCase cases[] = {
      {"mode 2 select on a visible line", 0x20, 200, 10, true, 0},
      {"HBlank select on a visible line", 0x08, 200, 10, true, 0},
      {"VBlank select on a visible line", 0x10, 200, 10, false, 0},
      {"VBlank select at line 144", 0x10, 200, 144, true, 1},
      {"mode 2 select at line 144", 0x20, 200, 144, false, 1},
      {"mode 2 select in the blank", 0x20, 200, 150, false, 1},
      {"coincidence at LYC", 0x40, 10, 10, true, 0},
      {"coincidence on another line", 0x40, 10, 11, false, 0},
      {"coincidence at LYC 154", 0x40, 154, 154, true, 1},
      {"nothing selected", 0x00, 10, 10, false, 0},
  };
  for (const StatCase& c : cases) {
    SCOPED_TRACE(c.name);
    GbCartridge cart = IdleCartridge();
    ASSERT_TRUE(Start(cart));
    gb.frameLineCount = 0;
    for (int line = 0; line < c.line; line++) GbLineStep();
    ASSERT_EQ(gb.lcd.ly, c.line);
    gb.lcd.stat = c.select;
    gb.lcd.lyc = c.lyc;
    gb.interruptFlags = 0;
    GbLineStep();
    EXPECT_EQ((gb.interruptFlags & 0x02) != 0, c.stat);
    EXPECT_EQ((gb.interruptFlags & 0x01) != 0, c.line == 144);
    EXPECT_EQ(gb.lcd.stat & 0x03, c.mode);
    EXPECT_EQ((gb.lcd.stat & 0x04) != 0, c.line == c.lyc);
    End();
  }
}

struct PadCase {
  uint32_t padBits;
  uint8_t both, buttons, directions;
};

TEST_F(FrameLoopTest, PadRowsFromPadBits) {
  GbCartridge cart = IdleCartridge();
  ASSERT_TRUE(Start(cart));
  const PadCase cases[] = {
      {0x00, 0xCF, 0xDF, 0xEF},
      {0x08 | 0x10, 0xCE, 0xDE, 0xEE},  // Right and A share bit 0 with both groups selected
      {0x08, 0xCE, 0xDF, 0xEE},
      {0x10, 0xCE, 0xDE, 0xEF},
      {0x04 | 0x20, 0xCD, 0xDD, 0xED},
      {0x01, 0xCB, 0xDF, 0xEB},
      {0x40, 0xCB, 0xDB, 0xEF},
      {0x02, 0xC7, 0xDF, 0xE7},
      {0x80, 0xC7, 0xD7, 0xEF},
      {0xFF, 0xC0, 0xD0, 0xE0},
  };
  for (const PadCase& c : cases) {
    SCOPED_TRACE(c.padBits);
    GbUpdatePad(c.padBits);
    EXPECT_EQ(gb.padRows[0], c.both);
    EXPECT_EQ(gb.padRows[1], c.buttons);
    EXPECT_EQ(gb.padRows[2], c.directions);
    EXPECT_EQ(gb.padRows[3], 0xFF);
  }
}

TEST_F(FrameLoopTest, GameReadsButtonsThroughP1AfterTheFrameWait) {
  // Selects the buttons, then copies P1 to 0xC000 forever.
  GbCartridge cart;
  GbCode code;
  code.Di().Io(0x00, 0x10);
  uint16_t loop = code.Here();
  code.LdhFrom(0x00).LdTo(0xC000).Jr(loop);
  cart.Place(code);
  ASSERT_TRUE(Start(cart));
  RunFrames(1);
  EXPECT_EQ(gb.memoryImage[0xC000], 0xDF);
  frameHook = [] { PadBits = 0x80; };  // Start pressed during the frame wait
  RunFrames(1);
  frameHook = nullptr;
  RunFrames(1);
  EXPECT_EQ(gb.memoryImage[0xC000], 0xD7);
}

TEST_F(FrameLoopTest, FrameCountAdvancesAtLineZeroOnlyWhileTheLcdIsOn) {
  settings.frameSkip = 1;
  GbCartridge cart = IdleCartridge();
  ASSERT_TRUE(Start(cart));
  RunFrames(5);
  EXPECT_EQ(gb.frameNumber, 5u);
  gb.lcd.lcdc &= 0x7F;
  RunFrames(3);
  EXPECT_EQ(gb.frameNumber, 5u);
}

TEST_F(FrameLoopTest, SixteenCharacterTitleNamesTheGameWithEleven) {
  GbCartridgeSpec spec;
  spec.title = "ABCDEFGHIJKLMNOP";
  GbCartridge cart(spec);
  cart.Place(GbCode().Di().Spin());
  ASSERT_TRUE(Start(cart));
  EXPECT_EQ(gameName, SaveStemOf("ABCDEFGHIJK", cart.image));
  End();
  EXPECT_TRUE(Exists(SaveStemOf("ABCDEFGHIJK", cart.image) + ".sv0"));
}

TEST_F(FrameLoopTest, SlotZeroIsWrittenAtEveryEndAndReadOnlyWithAutoLoad) {
  GbCartridge cart = IdleCartridge();
  ASSERT_TRUE(Start(cart));
  gb.wramBanks[0x1234] = 0x77;
  End();
  ASSERT_TRUE(Exists(SaveStemOf("TAVRIX TEST", cart.image) + ".sv0"));

  ASSERT_TRUE(Start(cart));  // autoLoad off: the reset state
  EXPECT_EQ(gb.wramBanks[0x1234], 0);
  End();  // and this run's state replaces the old one

  ASSERT_TRUE(Start(cart));
  gb.wramBanks[0x1234] = 0x55;
  End();
  settings.autoLoad = 1;
  ASSERT_TRUE(Start(cart));
  EXPECT_EQ(gb.wramBanks[0x1234], 0x55);
}

TEST_F(FrameLoopTest, FirstStartWithAutoLoadAndNoStateStartsFromReset) {
  settings.autoLoad = 1;
  GbCartridge cart = IdleCartridge();
  ASSERT_TRUE(Start(cart));
  EXPECT_EQ(gb.cpu.pc, 0x0100);
  EXPECT_EQ(gb.cpu.a, 0x11);
}

TEST_F(FrameLoopTest, UnloadableImageLeavesNothingBehind) {
  EXPECT_FALSE(StartGame(folder + "/missing.gb"));
  EXPECT_FALSE(romLoaded);
  EXPECT_EQ(SoundBuffer, nullptr);
  EXPECT_TRUE(gb.game.rom.empty());
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(FrameLoopTest, GameStartSetsThePictureAreaAndDisplaySize) {
  pictureArea = PictureArea{0, 0, 256, 192};
  SetDisplaySize(256, 240);
  GbCartridge cart = IdleCartridge();
  ASSERT_TRUE(Start(cart));
  EXPECT_TRUE(romLoaded);
  EXPECT_EQ(pictureArea.x, 8);
  EXPECT_EQ(pictureArea.y, 38);
  EXPECT_EQ(pictureArea.width, 160);
  EXPECT_EQ(pictureArea.height, 144);
  EXPECT_EQ(GetDisplayProperties().width, 176);
  EXPECT_EQ(rowPitch, 352);
}

struct OffsetCase {
  bool stereo;
  int32_t firstHalf;  // samples written by the half frame after line step 0
  int32_t block;      // L
};

TEST_F(FrameLoopTest, HalfFramesLandAtTheirOffsets) {
  const OffsetCase cases[] = {{false, 372, 744}, {true, 742, 1484}};
  for (const OffsetCase& c : cases) {
    SCOPED_TRACE(c.stereo ? "stereo" : "mono");
    settings.stereo = c.stereo;
    GbCartridge cart = IdleCartridge();
    ASSERT_TRUE(Start(cart));
    ASSERT_EQ(soundBlockLength, c.block);
    HighPageWrite(0xFF26, 0x00);  // sound off: the half frames write silence
    std::vector<int16_t> block(static_cast<size_t>(soundBlockLength) + 1, 0x5AA5);
    gb.samples = GbSampleBlock{block.data(), soundBlockLength, 0};
    gb.frameLineCount = 0;
    GbLineStep();
    EXPECT_EQ(gb.samples.filled, c.firstHalf);
    EXPECT_EQ(block[c.firstHalf - 1], 0);  // silence
    EXPECT_EQ(block[c.firstHalf], 0x5AA5);
    for (int line = 1; line <= 77; line++) GbLineStep();
    EXPECT_EQ(gb.samples.filled, 2 * c.firstHalf);
    EXPECT_EQ(block[2 * c.firstHalf - 1], 0);
    EXPECT_EQ(block[c.block], 0x5AA5);  // nothing beyond the block
    gb.samples = GbSampleBlock{};
    End();
  }
}

TEST_F(FrameLoopTest, ResetRestoresThePowerOnState) {
  GbCartridge cart = IdleCartridge();
  ASSERT_TRUE(Start(cart));
  RunFrames(2);
  gb.sound.ch1Frequency = 5;
  gb.lcd.scx = 9;
  gb.vramBanks[5] = 1;
  gb.memoryImage[0xFF30] = 0x12;
  GbReset();
  EXPECT_EQ(gb.sound.ch1Frequency, 0x801);
  EXPECT_EQ(gb.sound.ch2Frequency, 0x7FF);
  EXPECT_EQ(gb.lcd.scx, 0);
  EXPECT_EQ(gb.lcd.lcdc, 0x91);
  EXPECT_EQ(gb.vramBanks[5], 0);
  EXPECT_EQ(gb.memoryImage[0xFF30], 0x00);
  EXPECT_EQ(gb.memoryImage[0xFF31], 0xFF);
  EXPECT_EQ(gb.memoryImage[0xFF26] & 0x80, 0x80);
  EXPECT_EQ(gb.memoryImage[0xFF24], 0x77);
  EXPECT_EQ(gb.paletteRgb15[0], 0xCD);
  EXPECT_EQ(gb.cpu.pc, 0x0100);
  for (uint8_t sample : gb.soundGen.waveSamples) EXPECT_EQ(sample, 0);
}

}  // namespace

namespace {

int framesSeen = 0;

TEST_F(FrameLoopTest, RunGameEndsAtTheFrameBoundaryAfterQuitAndFreesEverything) {
  GbCartridge cart = IdleCartridge();
  std::string path = WriteImage(cart, "whole.gb");
  framesSeen = 0;
  frameHook = [] {
    if (++framesSeen == 3) quitRequested = true;
  };
  RunGame(path);
  frameHook = nullptr;
  EXPECT_EQ(framesSeen, 3);
  EXPECT_EQ(frameCount, 3);
  EXPECT_TRUE(romLoaded);
  EXPECT_TRUE(Exists(SaveStemOf("TAVRIX TEST", cart.image) + ".sv0"));
  EXPECT_TRUE(gb.game.rom.empty());
  EXPECT_EQ(SoundBuffer, nullptr);
}

}  // namespace
