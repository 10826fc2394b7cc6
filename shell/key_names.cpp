#include "shell/key_names.h"

#include <cstdio>

namespace {

struct KeyNameEntry {
  uint32_t code;
  const char* name;
};

// Searched in this order; the first match wins. Code 0 ends the table.
const KeyNameEntry kKeyNames[] = {
    {48, "0"},       {49, "1"},        {50, "2"},         {51, "3"},    {52, "4"},      {53, "5"},
    {54, "6"},       {55, "7"},        {56, "8"},         {57, "9"},    {27, "Back"},   {38, "Up"},
    {40, "Down"},    {37, "Left"},     {39, "Right"},     {112, "L-Menu"}, {113, "R-Menu"},
    {114, "Off-Hook"}, {196, "Home"},  {195, "Action"},   {13, "Enter"}, {0, nullptr},
};

}  // namespace

const char* KeyName(uint32_t code) {
  for (int i = 0; kKeyNames[i].code; i++) {
    if (kKeyNames[i].code == code) return kKeyNames[i].name;
  }
  return nullptr;
}

std::string DefinitionText(uint32_t code) {
  char text[64];
  if (const char* name = KeyName(code)) {
    std::snprintf(text, sizeof text, "0x%02X, %s", code, name);
  } else {
    // The code as a character of its own value (Latin-1), written as UTF-8.
    char character[3] = {static_cast<char>(code), 0, 0};
    if (code >= 0x80) {
      character[0] = static_cast<char>(0xC0 | (code >> 6));
      character[1] = static_cast<char>(0x80 | (code & 0x3F));
    }
    std::snprintf(text, sizeof text, "0x%02X, \"%s\"", code, character);
  }
  return text;
}

std::string KeyLabel(uint32_t code) {
  code &= 0xFF;
  if (const char* name = KeyName(code)) return name;
  if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z')) return std::string(1, static_cast<char>(code));
  char text[8];
  if (code >= 0x70 && code <= 0x87) {
    std::snprintf(text, sizeof text, "F%u", code - 0x70 + 1);
  } else {
    std::snprintf(text, sizeof text, "0x%02X", code);
  }
  return text;
}
