#include "platform/sdl_keys.h"

namespace {

struct KeyCodePair {
  SDL_Scancode scancode;
  uint32_t virtualKey;
};

// Keys by physical position, for everything that is not a letter or digit
// (and for letters and digits on layouts whose keycodes are not ASCII).
// The right Shift has a code of its own (0xA1, Select by default), so the
// left one stays free.
// The Super keys (0x5B, 0x5C) are left out: the desktop keeps them for its
// launcher and shortcuts, so no console button can rely on them.
const KeyCodePair kScancodeKeys[] = {
    {SDL_SCANCODE_BACKSPACE, 0x08}, {SDL_SCANCODE_TAB, 0x09},        {SDL_SCANCODE_KP_CLEAR, 0x0C},
    {SDL_SCANCODE_RETURN, 0x0D},    {SDL_SCANCODE_KP_ENTER, 0x0D},   {SDL_SCANCODE_LSHIFT, 0x10},
    {SDL_SCANCODE_RSHIFT, 0xA1},    {SDL_SCANCODE_LCTRL, 0x11},      {SDL_SCANCODE_RCTRL, 0x11},
    {SDL_SCANCODE_LALT, 0x12},      {SDL_SCANCODE_RALT, 0x12},       {SDL_SCANCODE_PAUSE, 0x13},
    {SDL_SCANCODE_CAPSLOCK, 0x14},  {SDL_SCANCODE_ESCAPE, 0x1B},     {SDL_SCANCODE_SPACE, 0x20},
    {SDL_SCANCODE_PAGEUP, 0x21},    {SDL_SCANCODE_PAGEDOWN, 0x22},   {SDL_SCANCODE_END, 0x23},
    {SDL_SCANCODE_HOME, 0x24},      {SDL_SCANCODE_LEFT, 0x25},       {SDL_SCANCODE_UP, 0x26},
    {SDL_SCANCODE_RIGHT, 0x27},     {SDL_SCANCODE_DOWN, 0x28},       {SDL_SCANCODE_PRINTSCREEN, 0x2C},
    {SDL_SCANCODE_INSERT, 0x2D},    {SDL_SCANCODE_DELETE, 0x2E},     {SDL_SCANCODE_APPLICATION, 0x5D},
    {SDL_SCANCODE_KP_0, 0x60},
    {SDL_SCANCODE_KP_1, 0x61},      {SDL_SCANCODE_KP_2, 0x62},       {SDL_SCANCODE_KP_3, 0x63},
    {SDL_SCANCODE_KP_4, 0x64},      {SDL_SCANCODE_KP_5, 0x65},       {SDL_SCANCODE_KP_6, 0x66},
    {SDL_SCANCODE_KP_7, 0x67},      {SDL_SCANCODE_KP_8, 0x68},       {SDL_SCANCODE_KP_9, 0x69},
    {SDL_SCANCODE_KP_MULTIPLY, 0x6A}, {SDL_SCANCODE_KP_PLUS, 0x6B},  {SDL_SCANCODE_KP_MINUS, 0x6D},
    {SDL_SCANCODE_KP_PERIOD, 0x6E}, {SDL_SCANCODE_KP_DIVIDE, 0x6F},  {SDL_SCANCODE_F1, 0x70},
    {SDL_SCANCODE_F2, 0x71},        {SDL_SCANCODE_F3, 0x72},         {SDL_SCANCODE_F4, 0x73},
    {SDL_SCANCODE_F5, 0x74},        {SDL_SCANCODE_F6, 0x75},         {SDL_SCANCODE_F7, 0x76},
    {SDL_SCANCODE_F8, 0x77},        {SDL_SCANCODE_F9, 0x78},         {SDL_SCANCODE_F10, 0x79},
    {SDL_SCANCODE_F11, 0x7A},       {SDL_SCANCODE_F12, 0x7B},        {SDL_SCANCODE_NUMLOCKCLEAR, 0x90},
    {SDL_SCANCODE_SCROLLLOCK, 0x91}, {SDL_SCANCODE_SEMICOLON, 0xBA}, {SDL_SCANCODE_EQUALS, 0xBB},
    {SDL_SCANCODE_COMMA, 0xBC},     {SDL_SCANCODE_MINUS, 0xBD},      {SDL_SCANCODE_PERIOD, 0xBE},
    {SDL_SCANCODE_SLASH, 0xBF},     {SDL_SCANCODE_GRAVE, 0xC0},      {SDL_SCANCODE_LEFTBRACKET, 0xDB},
    {SDL_SCANCODE_BACKSLASH, 0xDC}, {SDL_SCANCODE_RIGHTBRACKET, 0xDD}, {SDL_SCANCODE_APOSTROPHE, 0xDE},
    {SDL_SCANCODE_NONUSBACKSLASH, 0xE2},
};

}  // namespace

uint32_t VirtualKeyFromSdl(SDL_Keycode keycode, SDL_Scancode scancode) {
  // Letters and digits follow the user's layout, as the handheld's did.
  if (keycode >= SDLK_a && keycode <= SDLK_z) return 0x41 + (keycode - SDLK_a);
  if (keycode >= SDLK_0 && keycode <= SDLK_9) return 0x30 + (keycode - SDLK_0);
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return 0x41 + (scancode - SDL_SCANCODE_A);
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return 0x31 + (scancode - SDL_SCANCODE_1);
  if (scancode == SDL_SCANCODE_0) return 0x30;
  for (const KeyCodePair& pair : kScancodeKeys)
    if (pair.scancode == scancode) return pair.virtualKey;
  return 0;
}

bool KeyCodeIsProduced(uint32_t code) {
  if ((code >= 0x41 && code <= 0x5A) || (code >= 0x30 && code <= 0x39)) return true;
  for (const KeyCodePair& pair : kScancodeKeys)
    if (pair.virtualKey == code) return true;
  return false;
}
