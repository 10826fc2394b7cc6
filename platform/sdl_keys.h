// The SDL keyboard mapped onto the handheld's virtual key codes (the Windows
// codes, so stored bindings and the key-name table keep their meaning).
#pragma once

#include <SDL.h>

#include <cstdint>

// 0 when the key has no virtual code.
uint32_t VirtualKeyFromSdl(SDL_Keycode keycode, SDL_Scancode scancode);
