// The running game's cheats: the list the player keeps for the game, in
// "<saveFolder><stem>.cht" (one code a line), and the codes of the command
// line (on for this run, never written). The machine gets the patches of
// every code that is on.
#pragma once

#include <string>
#include <vector>

#include "core/cheat_codes.h"
#include "core/machine_face.h"

extern std::vector<CheatEntry> gameCheats;
extern std::vector<std::string> commandLineCheats;

// "<saveFolder><stem>.cht"
std::string CheatListPath(const std::string& stem);
// Reads the game's list (none: an empty one). A line that cannot be read is
// reported and kept as it is, to be written back with the list.
void LoadCheatList(const std::string& stem, Console console);
// Writes the list; false when it could not be written (reported).
bool SaveCheatList();
// Adds a code (or, at `index` < size, replaces that entry); false with the
// reason when the code cannot be read, the list as it was.
bool PutCheat(const CheatEntry& entry, size_t index, std::string* reason);
void DeleteCheat(size_t index);
// Hands the patches of every code that is on to the running machine.
void ApplyCheats(const MachineFace& face);
// The console of the list's game.
Console CheatConsole();
