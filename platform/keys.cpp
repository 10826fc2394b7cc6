#include "platform/keys.h"

namespace {

// Indexed by the low 8 bits of the virtual key code, as the handheld's key
// state was. Updated by the SDL backend's key events and by scripts.
bool keyDown[256];

}  // namespace

bool AsyncKeyDown(uint32_t virtualKey) { return keyDown[virtualKey & 0xFF]; }

void SetScriptedKeyState(uint32_t virtualKey, bool down) { keyDown[virtualKey & 0xFF] = down; }
