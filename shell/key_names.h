// The key-name table and the definition texts of the key list.
#pragma once

#include <cstdint>
#include <string>

// The name of a key shown by name instead of by character, or nullptr.
const char* KeyName(uint32_t code);
// "0x%02X, %s" with the name, or "0x%02X, \"%c\"" with the code as a character.
std::string DefinitionText(uint32_t code);
// A key as the menus and the pause screen name it: the key-name table's
// name, else the letter or digit, "F5" for a function key, or the code.
std::string KeyLabel(uint32_t code);
