// Characters from key-downs, for the dialogs' typed lines: the window system
// hands the dialogs virtual keys, not text, so a key and the shift state are
// read as a US keyboard would type them.
#pragma once

#include <cstdint>

// The character a key types (shift held or not); 0 for keys that type none.
char TypedCharacter(uint32_t virtualKey, bool shift);
// Whether a shift key is held now.
bool ShiftHeld();
