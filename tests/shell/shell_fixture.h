// A fixture for the shell's tests: a private HOME and XDG folders, the
// headless platform with a virtual clock, an empty message queue, and the
// program's state as it is at start-up.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/app_state.h"
#include "host/launch.h"
#include "host/loops/game_run.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/keys.h"
#include "platform/settings_file.h"
#include "shell/menu_bar.h"
#include "shell/window_proc.h"

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = std::filesystem::temp_directory_path() /
           ("tavrix-shell-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root);
    for (const char* name : {"home", "config", "data", "run"}) std::filesystem::create_directories(root / name);
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    PlatformOptions options;
    options.backend = PlatformBackend::Headless;
    options.virtualClock = true;
    ASSERT_TRUE(PlatformInit(options));
    ClearAppMessages();
    SetWindowProc(0, MainWindowProc);
    for (uint32_t key = 0; key < 256; key++) SetScriptedKeyState(key, false);
    SettingsFileClear();
    ResetKeyBindings();
    settings = Settings{};
    gameRunning = paused = quitRequested = false;
    exitRequested = false;
    PadBits = 0;
    CloseMenu();
    ReleaseGameAfterMenu();  // no game runs: only forgets a hold an earlier test's menu left
  }

  void TearDown() override {
    ClearAppMessages();
    gameRunning = paused = quitRequested = false;
    PlatformShutdown();
    std::filesystem::remove_all(root);
  }

  static void Post(uint32_t id, uint32_t wParam = 0, int64_t lParam = 0) {
    PostAppMessage(Message{0, id, wParam, lParam});
  }
  static void Send(uint32_t id, uint32_t wParam = 0, int64_t lParam = 0) {
    MainWindowProc(Message{0, id, wParam, lParam});
  }
  // Every message waiting, oldest first; the queue is left empty.
  static std::vector<Message> TakeMessages() {
    std::vector<Message> taken;
    Message m;
    while (PeekAppMessage(&m, AnyWindow, true)) taken.push_back(m);
    return taken;
  }
  // The commands among the waiting messages (which are all taken).
  static std::vector<uint32_t> TakeCommands() {
    std::vector<uint32_t> commands;
    for (const Message& m : TakeMessages()) {
      if (m.id == MsgCommand) commands.push_back(m.wParam);
    }
    return commands;
  }
  std::string SettingsText() const {
    std::ifstream in(SettingsFilePath());
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  void WriteSettingsText(const std::string& text) const {
    std::filesystem::create_directories(ConfigFolder());
    std::ofstream(SettingsFilePath()) << text;
  }

  std::filesystem::path root;
};
