#include "shell/headless_debug.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "debug/debugger.h"
#include "host/app_state.h"
#include "host/loops/game_run.h"

namespace {

DebugSession session;
int fixedLy = -1;

void OnQuit() { quitRequested = true; }

void OnGameStart() {
  session.face = RunningFace();
  session.console = session.face == &FaceFor(Console::GameBoy) ? Console::GameBoy : Console::GameGear;
  session.face->setFixedLy(fixedLy);
  DebuggerStart(session);
}

void OnFrameEnd() { DebuggerFrameEnded(); }

}  // namespace

bool WantsDebugger(const Options& options) {
  return !options.debugScriptPath.empty() || !options.tracePath.empty() || options.fixedLy >= 0;
}

bool PrepareDebugger(const Options& options, const std::string& romPath, bool segaMachine, int* status) {
  session = DebugSession{};
  session.quit = OnQuit;
  fixedLy = options.fixedLy;
  ReadSymbolsBeside(romPath, &session.symbols);
  if (!options.debugScriptPath.empty()) {
    std::ifstream in(options.debugScriptPath);
    if (!in) {
      std::fprintf(stderr, "tavrix: cannot read the debug script %s\n", options.debugScriptPath.c_str());
      *status = 2;
      return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    CommandContext context{&session.symbols, &FaceFor(segaMachine ? Console::GameGear : Console::GameBoy)};
    std::string error;
    if (!ParseScript(text.str(), context, &session.script, &error)) {
      std::fprintf(stderr, "tavrix: %s: %s\n", options.debugScriptPath.c_str(), error.c_str());
      *status = 2;
      return false;
    }
  }
  if (!options.tracePath.empty()) {
    session.trace = std::fopen(options.tracePath.c_str(), "w");
    if (!session.trace) {
      std::fprintf(stderr, "tavrix: cannot open %s for the trace\n", options.tracePath.c_str());
      *status = 1;
      return false;
    }
  }
  return true;
}

void InstallDebugger() {
  gameStartHook = OnGameStart;
  gameFrameHook = OnFrameEnd;
}

void EndDebugger() {
  gameStartHook = nullptr;
  gameFrameHook = nullptr;
  DebuggerStop();
  FaceFor(Console::GameBoy).setFixedLy(-1);
  if (session.trace) std::fclose(session.trace);
  session.trace = nullptr;
  std::fflush(stdout);
}
