// Key names: the handheld's key-name table (still the codes a stored binding
// may hold), and the names the desktop shows for keys and controller
// buttons in the key list, the menus and the pause screen.
#pragma once

#include <cstdint>
#include <string>

// The handheld's name of a key shown by name instead of by character, or
// nullptr.
const char* KeyName(uint32_t code);
// A key as the desktop names it: "X", "Enter", "Cursor Up", "Right Shift",
// "F5", "Keypad 3"; "Key 0x97" for a code no key of this keyboard has a
// name for.
std::string KeyLabel(uint32_t code);
// The keys that drive a binding: its own, then the digit that presses the
// same button beside it ("X, 1"), when no binding has taken that digit.
std::string BindingKeysText(int binding);
// The game controller's button of a binding ("D-pad Up", "Controller A"),
// or "" for a binding no button drives.
std::string BindingControllerText(int binding);
