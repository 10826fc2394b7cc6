// The debugger window of the desktop program (F10, Options > Debugger):
// registers (typed into their fields), the disassembly around PC with the
// game's labels, the breakpoints, the stack, a console line, the trace
// (into a file beside the save files), the memory editor and the viewers,
// driven by keys. It opens between frames and again at every stop inside one.
#pragma once

// Opens the window over the running game; returns when the game goes on.
void RunDebuggerWindow();
// Ends the session with the game (its breakpoints go).
void EndDebuggerSession();
