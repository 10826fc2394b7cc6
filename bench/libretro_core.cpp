// Frames per second of the libretro core under the tests' own front end
// (tests/libretro/core_frontend.h): the game at GAME run FRAMES frames as
// fast as it goes, picture and sound handed over each frame (and not
// copied: the time is the core's). Prints the line
// `tavrix --headless --stats` prints, so that the two compare directly
// (bench/libretro_speed.sh runs both).
//   bench_libretro_core GAME FRAMES
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/libretro/core_frontend.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s GAME FRAMES\n", argv[0]);
    return 2;
  }
  core_frontend::Core core;
  std::string error;
  if (!core.Open(TAVRIX_LIBRETRO_CORE, &error)) {
    std::fprintf(stderr, "cannot open the core: %s\n", error.c_str());
    return 1;
  }
  if (!core.Load(argv[1])) {
    std::fprintf(stderr, "the core did not load %s\n", argv[1]);
    return 1;
  }
  const int frames = std::atoi(argv[2]);
  core_frontend::received.keep = false;
  const auto started = std::chrono::steady_clock::now();
  for (int frame = 0; frame < frames; frame++) core.Frame(0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("frames=%d seconds=%.3f fps=%.1f\n", frames, seconds, seconds > 0 ? frames / seconds : 0.0);
  core.retro_unload_game();
  core.Close();
  return 0;
}
