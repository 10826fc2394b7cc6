// Arbitrary command lines (the input split at NUL bytes into arguments)
// through the option parser: it never crashes, and what it accepts is
// consistent.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> arguments = {"tavrix"};
  std::string current;
  for (size_t i = 0; i < size; i++) {
    if (data[i] == 0) {
      arguments.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(data[i]);
    }
  }
  arguments.push_back(current);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  Options options;
  std::string error;
  bool ok = ParseOptions(static_cast<int>(arguments.size()), argv.data(), &options, &error);
  if (!ok && error.empty()) std::abort();  // a usage error always says why
  if (ok && !options.help && !options.version) {
    if (options.headless && options.romPath.empty() && !options.demo) std::abort();
    if (options.demo && !options.romPath.empty()) std::abort();
    if (options.frames == 0 || options.frames < -1) std::abort();
    for (const PressSpan& span : options.presses)
      if (span.firstFrame < 0 || span.lastFrame < span.firstFrame || span.buttons == 0 || span.buttons > 0xFF)
        std::abort();
  }
  return 0;
}
