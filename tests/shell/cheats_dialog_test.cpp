// Options > Cheats, driven by its keys over a running game: a code ticked
// off and on, one edited with a code that cannot be read (refused with the
// reason, the list as it was) and then a good one, one deleted; each change
// in the game's cheat file at once.
#include "shell/cheats_dialog.h"

#include <fstream>

#include "host/cheat_list.h"
#include "host/loops/game_run.h"
#include "platform/keys.h"
#include "shell/commands.h"
#include "shell/shell_fixture.h"
#include "tests/support/memory_readers.h"

namespace {

constexpr uint32_t kDeleteKey = 0x2E;

class CheatsDialogTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    saveFolder = (root / "data").string() + "/";
    const std::string path = saveFolder + "reader.gb";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(memory_readers::GameBoyReader().data()), 0x8000);
    ASSERT_TRUE(StartGame(path));
    PutAndKeep({"0200:99:11", "Copy", true});
    PutAndKeep({"C010:63", "Counter", true});
  }
  void TearDown() override {
    EndGame();
    gameCheats.clear();
    ShellTest::TearDown();
  }
  static void PutAndKeep(const CheatEntry& entry) {
    std::string reason;
    ASSERT_TRUE(PutCheat(entry, gameCheats.size(), &reason)) << reason;
    SaveCheatList();
  }
  static void Keys(std::initializer_list<uint32_t> keys) {
    for (uint32_t key : keys) PostAppMessage(Message{0, MsgKeyDown, key, 0});
  }
  std::string FileText() const {
    std::ifstream file(CheatListPath(RunningFace()->saveStem()));
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  }
  // The byte at 0xC000 after a frame: 0x99 while the ROM patch is on.
  static int CopiedByte() {
    RunningFace()->runFrame(0, PictureBuffer{}, SoundSink{});
    for (const MemoryRegion& region : RunningFace()->memoryRegions())
      if (region.address == 0xC000) return region.bytes[0];
    return -1;
  }
};

TEST_F(CheatsDialogTest, SpaceTurnsACodeOffAndDeleteTakesItAway) {
  Keys({VkSpace, VkF1});
  EXPECT_EQ(RunCheatsDialog(), kDialogOk);
  EXPECT_FALSE(gameCheats[0].enabled);
  EXPECT_EQ(CopiedByte(), 0x11);  // off in the machine too
  EXPECT_NE(FileText().find("off\t0200:99:11\tCopy\n"), std::string::npos) << FileText();

  Keys({VkSpace, VkDown, kDeleteKey, VkEscape});
  RunCheatsDialog();
  ASSERT_EQ(gameCheats.size(), 1u);
  EXPECT_EQ(gameCheats[0], (CheatEntry{"0200:99:11", "Copy", true}));
  EXPECT_EQ(CopiedByte(), 0x99);
  EXPECT_EQ(FileText(), "on\t0200:99:11\tCopy\n");
}

TEST_F(CheatsDialogTest, AnUnreadableCodeIsRefusedWithItsReasonAndAGoodOneKept) {
  // Down to the second code, Enter edits it: six Backspaces clear "C010:63",
  // then "C010:6G" is refused (the page stays, the list as it was), Backspace
  // and "4" make "C010:64", which Enter keeps.
  Keys({VkDown, VkReturn});
  for (int i = 0; i < 7; i++) Keys({VkBack});
  Keys({'C', '0', '1', '0', 0xBA, '6', 'G', VkReturn});
  Keys({VkBack, '4', VkReturn, VkF1});
  EXPECT_EQ(RunCheatsDialog(), kDialogOk);
  ASSERT_EQ(gameCheats.size(), 2u);
  EXPECT_EQ(gameCheats[1], (CheatEntry{"C010:64", "Counter", true}));
  EXPECT_EQ(gameCheats[0], (CheatEntry{"0200:99:11", "Copy", true}));
  EXPECT_NE(FileText().find("on\tC010:64\tCounter\n"), std::string::npos) << FileText();
}

TEST_F(CheatsDialogTest, TheRefusalSaysWhyAndNothingIsAdded) {
  // Add (Down twice, Enter), "068-5F7" and Enter: refused, the page stays
  // open with the reason; a quit then ends the dialog there.
  Keys({VkDown, VkDown, VkReturn, '0', '6', '8', 0xBD, '5', 'F', '7', VkReturn});
  PostAppMessage(Message{0, MsgQuit, 0, 0});
  RunCheatsDialog();
  ClearAppMessages();
  const CheatEdit* edit = CheatsDialogEdit();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->code, "068-5F7");
  EXPECT_EQ(edit->refused, "digit 6 makes address 885F, past the cartridge ROM (Game Genie ABC-DEF)");
  EXPECT_EQ(gameCheats.size(), 2u);
  EXPECT_EQ(FileText(), "on\t0200:99:11\tCopy\non\tC010:63\tCounter\n");
}

}  // namespace
