// The main window's menu bar (resource 123): the pop-ups "File" and
// "Options", drawn with ImGui above the display. F1 and F2, the handheld's
// soft keys, open them; the cursor keys move, Enter chooses, Escape closes.
// A chosen entry posts its command to the main window.
#pragma once

#include <cstdint>

enum MenuPopup { MenuClosed, MenuFile, MenuOptions };

struct MenuEntry {
  const char* text;
  uint32_t command;
  bool needsGame;  // does nothing unless a game runs (shown greyed)
};

// The entries of a pop-up, ending with an entry without text.
const MenuEntry* MenuEntries(MenuPopup popup);

struct MenuState {
  MenuPopup open = MenuClosed;
  int cursor = 0;
};
extern MenuState menu;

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
