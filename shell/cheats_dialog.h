// Options > Cheats: the running game's cheat list, each code with its name
// and an on/off box; codes are added, edited and deleted here, and every
// change is kept in the game's "<game>.cht" and reaches the machine at once.
// A code that cannot be read is refused with the reason, the list as it was.
#pragma once

#include <string>

int RunCheatsDialog();

// The fields of the edit page while it is open (name, code, and the reason
// the last code was refused), typed into through ImGui; keys typed while no
// field has the keyboard go to the code.
struct CheatEdit {
  std::string name;
  std::string code;
  std::string refused;
};
CheatEdit* CheatsDialogEdit();
