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
  // Where a stop goes when it is not the script's: the debugger window,
  // which runs commands (DebuggerRunCommand) until one lets the game go on.
  // nullptr: the script's next commands.
  void (*onStop)() = nullptr;
};

// Starts the session on a loaded game: the hook set, the script begun
// before the first instruction runs.
void DebuggerStart(const DebugSession& session);
// After each frame: a `frame` command stops here.
void DebuggerFrameEnded();
// Unhooks the machine.
void DebuggerStop();
// The trace from the next instruction on: one line for each into `trace`
// (the caller's to close), nullptr: off.
void DebuggerSetTrace(FILE* trace);

// One command now, as from a console line (the game stopped between frames
// or at a stop); its output to the session's stream. True when it lets the
// game go on (continue, step, next, finish, frame, quit).
bool DebuggerRunCommand(const Command& command);
// Runs on to `address` (the line under the cursor), or to the next stop.
void DebuggerRunTo(uint16_t address);

// One command typed as a script line (a console line); true when it lets
// the game go on. A line that cannot be read gives false with the reason
// and the word at fault in *error (left as it was otherwise).
bool DebuggerRunLine(const std::string& line, std::string* error);

// A breakpoint or watchpoint as a window lists it.
struct PointInfo {
  int number = 0;
  bool watch = false;
  bool enabled = true;
  uint16_t address = 0;  // the first address (or port)
  std::string text;      // "break 00:0155", "watch write 00:C100-C1FF" ...
};

// What a window shows: whether a session runs, why the game last stopped
// ("" when it has not) and the instruction that stop names, and the
// breakpoints and watchpoints.
bool DebuggerActive();
const std::string& DebuggerStopReason();
uint16_t DebuggerStopAddress();
std::vector<PointInfo> DebuggerPoints();
// Turns a point on or off (an off one stays listed and never stops the
// game); false when there is no point of that number.
bool DebuggerEnablePoint(int number, bool on);
// The breakpoint at an address: its number, 0 for none.
int DebuggerBreakpointAt(uint16_t address);
const SymbolTable& DebuggerSymbols();
