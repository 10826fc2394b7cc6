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
  // The desktop's own commands.
  CmdSaveState = 40040,
  CmdLoadState = 40041,
  CmdPreviousSlot = 40042,
  CmdNextSlot = 40043,
  CmdScreenshot = 40044,
  CmdFullScreen = 40045,
  CmdRecentMenu = 40046,  // opens File > Recent (never posted)
  CmdCheats = 40047,
  CmdDebugger = 40048,
  CmdRecentFirst = 40050, // File > Recent entry i is CmdRecentFirst + i
  CmdLinkMenu = 40049,    // opens File > Link (never posted)
  CmdLinkWait = 40070,    // File > Link: wait for a partner, join one, leave
  CmdLinkJoin = 40071,
  CmdLinkLeave = 40072,
};

// Dialog results.
constexpr int kDialogOk = 1;
constexpr int kDialogCancel = 2;
