#include "shell/typed_keys.h"

#include "platform/keys.h"

namespace {

constexpr uint32_t kLeftShift = 0x10, kRightShift = 0xA1;

// The punctuation keys by their virtual codes: plain, then shifted.
struct Punctuation {
  uint32_t key;
  char plain, shifted;
};
constexpr Punctuation kPunctuation[] = {
    {0x20, ' ', ' '}, {0xBA, ';', ':'}, {0xBB, '=', '+'}, {0xBC, ',', '<'}, {0xBD, '-', '_'},
    {0xBE, '.', '>'}, {0xBF, '/', '?'}, {0xC0, '`', '~'}, {0xDB, '[', '{'}, {0xDC, '\\', '|'},
    {0xDD, ']', '}'}, {0xDE, '\'', '"'},
};
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

}  // namespace

char TypedCharacter(uint32_t key, bool shift) {
  if (key >= 0x41 && key <= 0x5A) return static_cast<char>((shift ? 'A' : 'a') + (key - 0x41));
  if (key >= 0x30 && key <= 0x39) return shift ? kShiftedDigits[key - 0x30] : static_cast<char>('0' + (key - 0x30));
  for (const Punctuation& p : kPunctuation)
    if (p.key == key) return shift ? p.shifted : p.plain;
  return 0;
}

bool ShiftHeld() { return AsyncKeyDown(kLeftShift) || AsyncKeyDown(kRightShift); }
