// Modal dialogs: each runs as a nested loop that pumps the messages, hands
// the keys to the dialog and presents the display with the dialog drawn over
// it, until the dialog ends. Dialogs fill the display area and are driven
// from the keyboard; ImGui draws them and takes mouse clicks.
#pragma once

#include <cstdint>

struct ModalDialog {
  void (*onKey)(uint32_t virtualKey, bool repeat) = nullptr;  // key-downs
  void (*onTick)() = nullptr;  // once per pass of the loop, outside drawing
  bool polls = false;          // ends by itself (onTick), not by a message
  void (*draw)() = nullptr;    // ImGui calls
  uint32_t waitMs = 50;        // longest wait for an event between passes
  bool ended = false;
  int result = 0;
};

// Runs the dialog until it ends; returns its result. Key-ups go on to the
// main window (so no console button stays held), commands wait until the
// dialog has ended, a quit ends the dialog with `quitResult` and is kept
// for the main loop. Headless, where no event can come, an empty queue ends
// the dialog with `quitResult` as well.
int RunModal(ModalDialog* dialog, int quitResult);
void EndModal(ModalDialog* dialog, int result);

// Drawing helpers for the dialogs: the ImGui window that fills the display
// area with the caption at its top; the menu-bar entries as buttons along the
// bottom edge (DialogButtons returns 0 or 1 for the one clicked, else -1).
void BeginDialogWindow(const char* caption);
// The same over the whole window below the menu bar, for pages of wide text
// (the debugger's).
void BeginWideDialogWindow(const char* caption);
int DialogButtons(const char* left, const char* right);  // right may be nullptr
void EndDialogWindow();

// Draws every running dialog, the lower ones greyed and inert.
void DrawDialogs();

// Whether any dialog runs.
bool DialogRunning();

// The display's rectangle in ImGui's window coordinates.
struct DisplayArea {
  float left, top, right, bottom;
};
DisplayArea DisplayAreaRect();

// Controller buttons as the keys that drive dialogs and menus (d-pad =
// cursor keys, south = Enter, east = Escape, start = Enter); 0 for others.
uint32_t ControllerButtonAsKey(uint32_t button);
