// The "Key Definitions" dialog (the bindings with the key each is defined
// as; Enter defines the selected one, Done stores them all) and the
// "Define Key" dialog, which waits for the next key press.
#pragma once

#include <cstdint>

struct KeyDefinitionsState {
  int selected = -1;  // the selected binding, -1 for none
};
extern KeyDefinitionsState keyDefinitions;

// Returns kDialogOk (stored) or kDialogCancel (changes kept, not stored).
int RunKeyDefinitionsDialog();
void KeyDefinitionsKey(uint32_t virtualKey, bool repeat);

// Runs "Define Key"; returns the code of the key pressed (0 when the
// program is closing).
uint32_t RunDefineKeyDialog();

// One poll of the key state: the first key of 0..254 (91 excepted) that is
// down and was not already held when the dialog opened, or 0. A key held at
// the opening counts once it has been released.
uint32_t PollDefineKey(bool heldAtOpen[256]);
