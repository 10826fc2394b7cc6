// The main window's command ids (MsgCommand wParam) and its menu bar.
#pragma once

#include <cstdint>

enum CommandId : uint32_t {
  CmdStartGame = 40001,  // posted internally
  CmdExit = 40002,
  CmdAbout = 40003,
  CmdSettings = 40009,
  CmdPauseResume = 40011,
  CmdQuitGame = 40012,
  CmdHelp = 40016,
  CmdOpen = 40026,
  CmdDefineKeys = 40033,
  CmdResetGame = 40034,
};

// Dialog results.
constexpr int kDialogOk = 1;
constexpr int kDialogCancel = 2;
