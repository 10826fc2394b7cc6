// The "Settings" dialog: five check boxes over the Settings switches, with
// Done (stores them) and Cancel (changes nothing).
#pragma once

#include <cstdint>

struct SettingsDialogState {
  uint32_t checked[5] = {};
  int focus = 0;  // 0..4 the boxes, 5 Done, 6 Cancel
};
extern SettingsDialogState settingsDialog;

// The boxes in their order: control text and field.
const char* SettingsBoxText(int box);

// Returns kDialogOk or kDialogCancel.
int RunSettingsDialog();
void SettingsDialogKey(uint32_t virtualKey, bool repeat);
