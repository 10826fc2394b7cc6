// Cheat codes as players find them for these consoles, read into the
// patches a machine applies (core/machine_face.h's CheatPatch). Game Boy and
// Game Boy Color: Game Genie ABC-DEF-GHI (a ROM read with a compare byte)
// and ABC-DEF (without), GameShark TTVVLLHH (a RAM write each frame: type
// or bank, value, address low and high byte). Game Gear and Master System:
// Game Genie ABC-DEF-GHI, Pro Action Replay 00AA-AAVV (a RAM write each
// frame). Every machine: AAAA:VV (VV written at AAAA each frame, or a ROM
// read patch where AAAA is ROM) and AAAA:VV:CC (a ROM read patch with a
// compare byte). Several codes joined by '+' make one cheat.
#pragma once

#include <string>
#include <vector>

#include "core/machine_face.h"

// Appends the code's patches; false (nothing appended) with the reason in
// *reason: which digit or part is wrong and of which format.
bool DecodeCheatCode(Console console, const std::string& code, std::vector<CheatPatch>* patches,
                     std::string* reason);

// One line of a cheat list: "on|off<TAB>code<TAB>name".
struct CheatEntry {
  std::string code;
  std::string name;
  bool enabled = true;
  bool operator==(const CheatEntry&) const = default;
};
std::string CheatEntryLine(const CheatEntry& entry);
// False with the reason for a line that is not one (a code that cannot be
// read for the console included).
bool ParseCheatEntryLine(Console console, const std::string& line, CheatEntry* entry, std::string* reason);
