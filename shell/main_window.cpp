#include "shell/main_window.h"

#include <cstdio>

// Placeholder until the main window lands.
int RunMainWindow(const Options&) {
  std::fprintf(stderr, "tavrix: the windowed program is not built yet; use --headless\n");
  return 1;
}
