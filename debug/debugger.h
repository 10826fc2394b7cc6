// The debugger over a machine face: breakpoints and watchpoints, stepping,
// the trace, and the commands that drive them. It hangs a hook on the
// machine and does its work from inside the frames: a stop runs the next
// commands of its command source there and then, before the instruction
// goes on. One debugger, over the running machine.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/machine_face.h"
#include "debug/commands.h"
#include "debug/symbols.h"

struct DebugSession {
  const MachineFace* face = nullptr;
  Console console = Console::GameBoy;
  SymbolTable symbols;
  std::vector<Command> script;  // run in order at the stops
  FILE* out = stdout;            // each command's output, the stops
  FILE* trace = nullptr;         // one line per instruction; nullptr: off
  // Called by `quit`: the caller ends the run after this frame (the
  // debugger is quiet from then on).
  void (*quit)() = nullptr;
};

// Starts the session on a loaded game: the hook set, the script begun
// before the first instruction runs.
void DebuggerStart(const DebugSession& session);
// After each frame: a `frame` command stops here.
void DebuggerFrameEnded();
// Unhooks the machine.
void DebuggerStop();

// One command now, as from a console line (the game stopped between frames
// or at a stop); its output to the session's stream.
void DebuggerRunCommand(const Command& command);
