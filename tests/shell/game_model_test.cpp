// The Game Boy model the settings (or --model) choose reaches the machine
// when a game starts: the registers after the boot program of each console.
#include "core/gameboy/gb_machine.h"
#include "host/loops/game_run.h"
#include "host/save_files.h"
#include "shell/demo.h"
#include "shell/shell_fixture.h"

namespace {

class GameModelTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    saveFolder = SaveGamesFolder();
    MakeFolders(saveFolder);
    settings.useSound = 0;
  }
};

TEST_F(GameModelTest, TheChosenModelStartsTheGameWithThatConsolesRegisters) {
  const struct {
    const char* what;
    uint32_t setting;
    uint16_t af;
    bool colourGame;
    uint8_t cgbMode;
  } cases[] = {
      {"Game Boy", 1, 0x01B0, false, 0},
      {"automatic: the Color", 0, 0x1120, false, 0},
      {"Game Boy Color", 2, 0x1120, false, 0},
      {"a game for both on the Game Boy", 1, 0x01B0, true, 0},
      {"a game for both, automatic", 0, 0x1120, true, 0x80},
  };
  const std::string demo = DemoCartridgePath();  // a monochrome game
  ASSERT_FALSE(demo.empty());
  // The demo marked as a game for both consoles (0x80 at 0x143).
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadWholeFile(demo, &bytes));
  bytes[0x143] = 0x80;
  const std::string both = (root / "both.gbc").string();
  ASSERT_TRUE(WriteSaveFile(both, bytes.data(), bytes.size()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    settings.gbModel = c.setting;
    isGameGear = false;
    ASSERT_TRUE(StartGame(c.colourGame ? both : demo));
    EXPECT_EQ(gb.cpu.a << 8 | gb.cpu.f, c.af);
    EXPECT_EQ(gb.cpu.b << 8 | gb.cpu.c, 0x0013);
    EXPECT_EQ(gb.cpu.d << 8 | gb.cpu.e, 0x00D8);
    EXPECT_EQ(gb.cpu.h << 8 | gb.cpu.l, 0x014D);
    EXPECT_EQ(gb.cpu.sp, 0xFFFE);
    EXPECT_EQ(gb.cpu.pc, 0x0100);
    EXPECT_EQ(gb.cart.cgbMode, c.cgbMode);
    EndGame();
    gameRunning = false;
  }
}

}  // namespace
