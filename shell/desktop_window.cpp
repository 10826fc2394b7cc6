/*
 * Builds the program's icon from a 16-bit bitmap for the window that owns the current OpenGL
 * context, and judges from SDL's driver name whether a window can be seen.
 */
#include "shell/desktop_window.h"

#include <SDL.h>

#include <cstring>
#include <vector>

#include "shell/artwork.h"

// The platform layer's window is the one with the current OpenGL context.
void SetProgramIcon() {
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  if (!window) return;
  const Bitmap& icon = IconBitmap();
  std::vector<uint32_t> rgba(icon.pixels.size());
  for (int y = 0; y < icon.height; y++) {
    for (int x = 0; x < icon.width; x++) {
      uint16_t p = icon.pixels[y * icon.width + x];
      // Splits the 5-6-5 bits and shifts each field to the top of a byte, so 0xFFFF gives 248, 252
      // and 248.
      uint32_t r = (p >> 11) << 3, g = ((p >> 5) & 0x3F) << 2, b = (p & 0x1F) << 3;
      uint32_t a = IconPixelTransparent(x, y) ? 0 : 255;
      rgba[y * icon.width + x] = (a << 24) | (b << 16) | (g << 8) | r;
    }
  }
  // The surface borrows rgba's memory instead of copying it, so the vector has to outlive the
  // surface.
  SDL_Surface* surface = SDL_CreateRGBSurfaceFrom(rgba.data(), icon.width, icon.height, 32, icon.width * 4,
                                                  0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000);
  if (!surface) return;
  SDL_SetWindowIcon(window, surface);
  SDL_FreeSurface(surface);
}

bool WindowIsOnADisplay() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver) return false;
  return std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0 &&
         std::strcmp(driver, "evdev") != 0;
}
