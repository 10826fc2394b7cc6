// The tavrix program: the command line, then either a headless run or the
// windowed program.
#include <cstdio>
#include <string>

#include "host/capture.h"
#include "shell/headless_run.h"
#include "shell/main_window.h"
#include "shell/options.h"

int main(int argc, char** argv) {
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "tavrix: %s\nTry 'tavrix --help'.\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(UsageText(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("tavrix %s\n", ProgramVersion());
    return 0;
  }
  if (options.headless) return RunHeadless(options);

  if (!OpenCommandLineCaptures(options)) return 1;
  int status = RunMainWindow(options);
  CloseCaptures();
  return status;
}
