// The debugger's commands as read from a line: the same in a script
// (--debug-script, one command a line, '#' comments) and in a console line.
// Numbers are hexadecimal ("C100", "$C100", "0xC100"); an address is a
// number, a label, a label plus or minus a number, or BANK:ADDR. On the Sega
// machines `watch [read|write] port NN[-NN]` watches I/O ports and
// `watch [read|write] vram ADDR[-ADDR]` the video RAM behind the VDP's data
// port (0000-3FFF).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/machine_face.h"
#include "debug/symbols.h"

struct AddressSpec {
  int32_t bank = -1;  // -1: whatever bank is mapped there
  uint16_t address = 0;
};

// A sum of terms: numbers, registers and bytes of memory ([ADDR]).
struct Term {
  enum class Kind : uint8_t { Number, Register, Memory } kind = Kind::Number;
  bool negative = false;
  uint32_t value = 0;  // Number
  size_t reg = 0;      // Register: the face's index
  AddressSpec at;      // Memory
};
using Expression = std::vector<Term>;

enum class Compare : uint8_t { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };
struct Comparison {
  Expression left;
  Compare op = Compare::Equal;
  Expression right;
};
using Condition = std::vector<Comparison>;  // all of them (joined by &&); empty: always

// What a watch looks at: the processor's bus, or (the Sega machines) the
// I/O ports or the video RAM behind the VDP.
enum class WatchSpace : uint8_t { Memory, Port, Video };

enum class CommandKind : uint8_t {
  Break, Watch, Delete, Continue, Step, Next, Finish, Frame, Regs, Examine, Print, SetRegister, SetMemory, Quit,
};

struct Command {
  CommandKind kind = CommandKind::Continue;
  int line = 0;           // in the script, from 1
  AddressSpec address;    // Break, Watch (first), Examine, SetMemory
  uint16_t last = 0;      // Watch: the last address of the range
  uint8_t watchKinds = kWatchRead | kWatchWrite;
  WatchSpace space = WatchSpace::Memory;  // Watch
  Condition condition;    // Break, Watch
  uint32_t count = 1;     // Step, Examine (bytes), Delete (the number)
  Expression value;       // Print, SetRegister, SetMemory
  size_t reg = 0;         // SetRegister
};

// What a line's reading needs: the labels and the processor's registers.
struct CommandContext {
  const SymbolTable* symbols = nullptr;
  const MachineFace* face = nullptr;
};

// One line. A blank or comment line gives no command (*empty set); a line
// that cannot be read gives false, with the word at fault in *word and the
// reason in *reason.
bool ParseCommandLine(const std::string& line, const CommandContext& context, Command* command, bool* empty,
                      std::string* word, std::string* reason);

// A whole script; false at the first line that cannot be read, with
// "LINE: REASON "WORD"" in *error.
bool ParseScript(const std::string& text, const CommandContext& context, std::vector<Command>* commands,
                 std::string* error);
