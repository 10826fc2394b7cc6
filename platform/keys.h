// Virtual key codes of the handheld and the asynchronous key state.
// The SDL backend maps SDL keys onto these codes, so stored bindings and the
// key-name table keep their meaning.
#pragma once

#include <cstdint>

enum VirtualKey : uint32_t {
  VkBack = 0x08,
  VkReturn = 0x0D,
  VkEscape = 0x1B,  // the handheld's Back key
  VkSpace = 0x20,
  VkLeft = 0x25,
  VkUp = 0x26,
  VkRight = 0x27,
  VkDown = 0x28,
  Vk0 = 0x30,
  VkA = 0x41,
  VkF1 = 0x70,  // "L-Menu"
  VkF2 = 0x71,  // "R-Menu"
  VkF3 = 0x72,  // "Off-Hook"
};

// True when some key of the keyboard produces this virtual code (the SDL
// map's letters, digits and keys by position).
bool KeyCodeIsProduced(uint32_t code);

// True while the key with this virtual code is held down.
bool AsyncKeyDown(uint32_t virtualKey);
// Headless and tests: sets the state that AsyncKeyDown reports.
void SetScriptedKeyState(uint32_t virtualKey, bool down);
