// The "Settings" dialog: its pages General (the six switches), Video, Sound,
// Game Boy and Play (rewind and run-ahead), with Done (stores them) and
// Cancel (changes nothing).
#pragma once

#include <cstdint>

#include "host/app_state.h"

enum SettingsPage { PageGeneral, PageVideo, PageSound, PageGameBoy, PagePlay, kSettingsPageCount };

struct SettingsDialogState {
  Settings edited;  // the values as the dialog shows them
  int page = PageGeneral;
  int focus = 0;  // the page's items, then Done, then Cancel
};
extern SettingsDialogState settingsDialog;

// The General page's boxes in their order: control text (nullptr past the last).
const char* SettingsBoxText(int box);
// A page's caption, and how many items it holds.
const char* SettingsPageName(int page);
int SettingsPageItems(int page);

// Returns kDialogOk or kDialogCancel.
int RunSettingsDialog();
// Up and Down move between the page's items and the buttons, Space and
// Enter tick a box or step a choice, Left and Right step a choice, the
// volume or the rewind's length, Tab and Page Down go to the next page, Page Up to the previous.
void SettingsDialogKey(uint32_t virtualKey, bool repeat);
