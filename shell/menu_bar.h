// The main window's menu bar (resource 123): the pop-ups "File" and
// "Options", drawn with ImGui above the display, and File's "Recent". F1 and
// F2, the handheld's soft keys, open them, during a game too (which pauses
// it, as a menu taking the screen did on the handheld); the cursor keys
// move, Enter chooses, Escape closes. A chosen entry posts its command to
// the main window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum MenuPopup { MenuClosed, MenuFile, MenuOptions, MenuRecent, MenuLink };

struct MenuEntry {
  std::string text;
  uint32_t command = 0;
  bool needsGame = false;  // does nothing unless a game runs (shown greyed)
  std::string keys;        // the key that does the same, shown at the right
};

// The entries of a pop-up as they stand now (key names from the bindings,
// the chosen slot, the recent files).
std::vector<MenuEntry> MenuEntries(MenuPopup popup);

struct MenuState {
  MenuPopup open = MenuClosed;
  int cursor = 0;
};
extern MenuState menu;

// Opening a pop-up while a game runs pauses it; it stays paused when the
// pop-up closes, until the player resumes it.
void OpenMenu(MenuPopup popup);
void CloseMenu();
bool MenuOpen();
// A key-down while a pop-up is open; every key is the menu's then.
void MenuKey(uint32_t virtualKey);

// Window pixels the menu bar takes above the display.
int MenuBarPixels();
void SetMenuBarPixels(int pixels);
// Draws the bar and the open pop-up; greyed and inert while a dialog runs.
void DrawMenuBar(bool enabled);
