#include "shell/key_names.h"

#include <cstdio>

#include "host/launch.h"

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

// The desktop keyboard's keys that are neither letters, digits nor
// function keys, by their virtual codes.
const KeyNameEntry kDesktopNames[] = {
    {0x08, "Backspace"},   {0x09, "Tab"},          {0x0C, "Clear"},       {0x0D, "Enter"},
    {0x10, "Shift"},       {0x11, "Ctrl"},         {0x12, "Alt"},         {0x13, "Pause"},
    {0x14, "Caps Lock"},   {0x1B, "Escape"},       {0x20, "Space"},       {0x21, "Page Up"},
    {0x22, "Page Down"},   {0x23, "End"},          {0x24, "Home"},        {0x25, "Cursor Left"},
    {0x26, "Cursor Up"},   {0x27, "Cursor Right"}, {0x28, "Cursor Down"}, {0x2C, "Print Screen"},
    {0x2D, "Insert"},      {0x2E, "Delete"},       {0x5D, "Menu"},        {0x6A, "Keypad *"},
    {0x6B, "Keypad +"},    {0x6D, "Keypad -"},     {0x6E, "Keypad ."},    {0x6F, "Keypad /"},
    {0x90, "Num Lock"},    {0x91, "Scroll Lock"},  {0xA1, "Right Shift"}, {0xBA, ";"},
    {0xBB, "="},           {0xBC, ","},            {0xBD, "-"},           {0xBE, "."},
    {0xBF, "/"},           {0xC0, "`"},            {0xC3, "Action"},      {0xC4, "Handheld Home"},
    {0xDB, "["},           {0xDC, "\\"},           {0xDD, "]"},           {0xDE, "'"},
    {0xE2, "< >"},
};

// The controller buttons of the first eight bindings, in PadBits order, and
// the Guide button that pauses.
const char* const kControllerNames[] = {"D-pad Up",     "D-pad Down",   "D-pad Left",      "D-pad Right",
                                        "Controller A", "Controller B", "Controller Back", "Controller Start"};

}  // namespace

const char* KeyName(uint32_t code) {
  for (int i = 0; kKeyNames[i].code; i++) {
    if (kKeyNames[i].code == code) return kKeyNames[i].name;
  }
  return nullptr;
}

std::string KeyLabel(uint32_t code) {
  code &= 0xFF;
  if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z')) return std::string(1, static_cast<char>(code));
  for (const KeyNameEntry& entry : kDesktopNames)
    if (entry.code == code) return entry.name;
  char text[16];
  if (code >= 0x60 && code <= 0x69) {
    std::snprintf(text, sizeof text, "Keypad %u", code - 0x60);
  } else if (code >= 0x70 && code <= 0x87) {
    std::snprintf(text, sizeof text, "F%u", code - 0x70 + 1);
  } else {
    std::snprintf(text, sizeof text, "Key 0x%02X", code);
  }
  return text;
}

std::string BindingKeysText(int binding) {
  if (binding < 0 || binding >= kKeyBindingCount) return "";
  const uint32_t key = keyBindings[binding].key & 0xFF;
  std::string text = KeyLabel(key);
  for (const DigitAlias& alias : kDigitAliases)
    if (alias.binding == binding && alias.key != key && !KeyIsBound(alias.key)) text += ", " + KeyLabel(alias.key);
  return text;
}

std::string BindingControllerText(int binding) {
  if (binding >= BindUp && binding <= BindStart) return kControllerNames[binding];
  if (binding == BindPause) return "Controller Guide";
  if (binding == BindRewind) return "Controller Left shoulder";
  return "";
}
