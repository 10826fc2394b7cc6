#include <cstdio>

// Placeholder until the command line lands.
int main() {
  std::fprintf(stderr, "tavrix: not built yet\n");
  return 1;
}
