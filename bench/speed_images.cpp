// Writes the speed figures' two programs into FOLDER: instruction_loops.gb
// and scroll_loop.sms (bench/headless_instructions.sh counts them).
//   bench_speed_images FOLDER
#include <cstdio>
#include <string>
#include <vector>

#include "bench/speed_programs.h"

namespace {

bool Write(const std::string& path, const std::vector<uint8_t>& image) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(image.data(), 1, image.size(), file) == image.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  if (!Write(folder + "/instruction_loops.gb", speed_programs::InstructionLoopsCartridge().image) ||
      !Write(folder + "/scroll_loop.sms", speed_programs::ScrollLoopImage())) {
    std::fprintf(stderr, "cannot write the images into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
