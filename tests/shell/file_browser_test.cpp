#include "shell/file_browser.h"

#include <sys/stat.h>
#include <utime.h>

#include "shell/commands.h"
#include "shell/file_list.h"
#include "shell/shell_fixture.h"

namespace {

namespace fs = std::filesystem;

class FileBrowserTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    games = root / "Storage" / "Games";
    fs::create_directories(games / "Zeta");
    fs::create_directories(games / "alpha");
    fs::create_directories(games / ".hidden");
    fs::create_directories(games / ".a");
    fs::create_directories(games / "folder.gb");  // a folder is never a file row
    Touch("b.GB", 2047);
    Touch("a.gg", 1024);
    Touch("C.zip", 1048576);
    Touch("e.gbc", 0);
    Touch("d.sms", 10);
    Touch("notes.txt", 10);
    Touch("x.gg.bak", 10);
  }
  void Touch(const std::string& name, size_t bytes) {
    std::ofstream(games / name, std::ios::binary) << std::string(bytes, 'x');
  }
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (int i = 0; i < RowCount(); i++) rows.push_back(RowName(i));
    return rows;
  }
  static void Keys(std::initializer_list<uint32_t> keys) {
    for (uint32_t key : keys) PostAppMessage(Message{0, MsgKeyDown, key, 0});
  }
  static void Type(const std::string& text) {
    for (char c : text) {
      uint32_t key = c == '.' ? 0xBE : static_cast<uint32_t>(std::toupper(c));  // the full stop's key
      PostAppMessage(Message{0, MsgKeyDown, key, 0});
    }
  }
  fs::path games;
};

TEST_F(FileBrowserTest, ListsFoldersThenFilteredFilesEachSortedWithoutRegardToCase) {
  FolderListing listing = ListFolder(games.string());
  EXPECT_EQ(listing.folders, (std::vector<std::string>{"..", ".hidden", "alpha", "folder.gb", "Zeta"}));
  std::vector<std::string> files;
  for (const FileEntry& f : listing.files) files.push_back(f.name);
  EXPECT_EQ(files, (std::vector<std::string>{"a.gg", "b.GB", "C.zip", "d.sms", "e.gbc"})) << "others are left out";
  EXPECT_EQ(listing.files[1].size, 2047u);
}

TEST_F(FileBrowserTest, TheRootHasNoUpRow) {
  FolderListing listing = ListFolder("/");
  for (const std::string& name : listing.folders) EXPECT_NE(name, "..");
  EXPECT_EQ(FolderLabel("/"), "My Device");
  EXPECT_EQ(FolderLabel(""), "My Device");
  EXPECT_EQ(FolderLabel("/Storage"), "/Storage");
}

TEST_F(FileBrowserTest, AnUnreadableFolderListsOnlyTheUpRow) {
  FolderListing listing = ListFolder((root / "missing").string());
  EXPECT_EQ(listing.folders, std::vector<std::string>{".."});
  EXPECT_TRUE(listing.files.empty());
}

TEST_F(FileBrowserTest, GrowsPastTheHandheldsCapacities) {
  fs::path many = root / "many";
  fs::create_directories(many);
  for (int i = 0; i < 4200; i++) std::ofstream(many / ("game" + std::to_string(i) + ".gb"));
  for (int i = 0; i < 140; i++) fs::create_directories(many / ("dir" + std::to_string(i)));
  FolderListing listing = ListFolder(many.string());
  EXPECT_EQ(listing.files.size(), 4200u);
  EXPECT_EQ(listing.folders.size(), 141u);
}

TEST_F(FileBrowserTest, SizeAndDateTexts) {
  const struct {
    uint32_t bytes;
    const char* text;
  } sizes[] = {{0, "0"},           {1, "1B"},          {1023, "1023B"},        {1024, "1.0K"},
               {2047, "1.10K"},    {1126, "1.1K"},     {1048575, "1023.10K"}, {1048576, "1.0M"},
               {1153433, "1.1M"},  {4294967295u, "4095.10M"}};
  for (const auto& s : sizes) EXPECT_EQ(SizeText(s.bytes), s.text) << s.bytes;

  const struct {
    int64_t time;
    const char* text;
  } dates[] = {{0, "1970/01/01 00:00:00"}, {1700000000, "2023/11/14 22:13:20"}, {951782400, "2000/02/29 00:00:00"}};
  for (const auto& d : dates) EXPECT_EQ(DateText(d.time), d.text) << d.time;

  // The file's own last-write time, as stored (UTC), not local time.
  setenv("TZ", "Asia/Tokyo", 1);
  tzset();
  struct utimbuf stamp = {1700000000, 1700000000};
  ASSERT_EQ(utime((games / "a.gg").c_str(), &stamp), 0);
  FolderListing listing = ListFolder(games.string());
  EXPECT_EQ(DateText(listing.files[0].writeTime), "2023/11/14 22:13:20");
  unsetenv("TZ");
  tzset();
}

TEST_F(FileBrowserTest, GoingUpALevel) {
  const struct {
    const char* from;
    const char* to;
  } cases[] = {{"/Storage", "/"}, {"/Storage/Games/", "/Storage"}, {"/Storage/Games", "/Storage"},
               {"/", "/"},        {"", "/"},                      {"/a/b/c/", "/a/b"}};
  for (const auto& c : cases) EXPECT_EQ(UpOneLevel(c.from), c.to) << c.from;
}

TEST_F(FileBrowserTest, DialogWalksFoldersAndReturnsTheChoice) {
  const std::string folder = games.string();
  const struct {
    const char* what;
    std::vector<uint32_t> keys;
    std::string typed;  // typed after the keys, then Enter
    int result;
    std::string path;
  } cases[] = {
      {"Done with no selection gives the folder", {VkF1}, "", kDialogOk, folder + "/"},
      {"Enter on a file row", {VkDown, VkDown, VkDown, VkDown, VkDown, VkDown, VkReturn}, "", kDialogOk,
       folder + "/a.gg"},
      {"typing a file name", {}, "c.z", kDialogOk, folder + "/C.zip"},
      {"into a folder, then Done", {}, "zeta", kDialogOk, folder + "/Zeta/"},
      {"the .. row, then Done", {VkDown, VkReturn, VkF1}, "", kDialogOk, (root / "Storage").string() + "/"},
      {"Done on a folder row opens it", {VkDown, VkDown, VkDown, VkF1, VkF1}, "", kDialogOk,
       folder + "/alpha/"},
      {"Cancel leaves the path", {VkDown, VkDown, VkDown, VkDown, VkDown, VkDown, VkEscape}, "", kDialogCancel,
       folder},
  };
  for (const auto& c : cases) {
    Keys(std::initializer_list<uint32_t>());
    for (uint32_t key : c.keys) Keys({key});
    if (!c.typed.empty()) {
      Type(c.typed);
      Keys({VkReturn});
      if (c.result == kDialogOk && c.path.back() == '/') Keys({VkF1});
    }
    std::string path = folder;
    EXPECT_EQ(RunFileBrowser(&path), c.result) << c.what;
    EXPECT_EQ(path, c.path) << c.what;
    ClearAppMessages();
  }
}

TEST_F(FileBrowserTest, OpenCommandStartsOnlyAcceptedImages) {
  currentPath = (games / "b.GB").string();  // a game played before: the browser opens its folder
  Keys({VkF1});  // Done, no selection: the folder, which the image choice rejects
  Send(MsgCommand, CmdOpen);
  EXPECT_EQ(currentPath, games.string() + "/");
  EXPECT_TRUE(TakeCommands().empty());

  Type("b.");
  Keys({VkReturn});
  Send(MsgCommand, CmdOpen);
  EXPECT_EQ(currentPath, (games / "b.GB").string());
  EXPECT_FALSE(isGameGear);
  EXPECT_EQ(TakeCommands(), std::vector<uint32_t>{CmdStartGame});

  Type("a.");
  Keys({VkReturn});
  Send(MsgCommand, CmdOpen);
  EXPECT_TRUE(isGameGear);
  EXPECT_EQ(TakeCommands(), std::vector<uint32_t>{CmdStartGame});
}

TEST_F(FileBrowserTest, TypingTheSameLetterStepsThroughTheRowsThatBeginWithIt) {
  Touch("a2.gb", 1);
  BrowseTo(games.string());
  FileBrowserKey('A', false);
  EXPECT_EQ(RowName(fileBrowser.selected), "alpha");
  FileBrowserKey('A', false);
  EXPECT_EQ(RowName(fileBrowser.selected), "a.gg");
  FileBrowserKey('A', false);
  EXPECT_EQ(RowName(fileBrowser.selected), "a2.gb");
  AdvanceVirtualClock(2000);  // a pause starts a new name
  FileBrowserKey('Z', false);
  EXPECT_EQ(RowName(fileBrowser.selected), "Zeta");
}

}  // namespace
