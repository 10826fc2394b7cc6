// The "Settings" dialog: six check boxes over the Settings switches, with
// Done (stores them) and Cancel (changes nothing).
#pragma once

#include <cstdint>

struct SettingsDialogState {
  uint32_t checked[6] = {};
  int focus = 0;  // 0..5 the boxes, 6 Done, 7 Cancel
};
extern SettingsDialogState settingsDialog;

// The boxes in their order: control text and field.
const char* SettingsBoxText(int box);

// Returns kDialogOk or kDialogCancel.
int RunSettingsDialog();
void SettingsDialogKey(uint32_t virtualKey, bool repeat);
