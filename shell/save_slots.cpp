/*
 * Steps a chosen slot number round a closed range and saves or loads the running game's state
 * there. The three commands share chosenSlot, so a step decides which file the next save or load
 * uses.
 */
#include "shell/save_slots.h"

#include <filesystem>
#include <string>

#include "host/app_state.h"
#include "host/launch.h"
#include "host/notices.h"

int chosenSlot = kFirstSlot;

int StepSlot(int slot, int step) {
  constexpr int kSlots = kLastSlot - kFirstSlot + 1;
  // The second remainder handles negative steps, since C++ keeps the sign: slot 1 with step -1
  // gives -1, then 8, so slot 9.
  int offset = ((slot - kFirstSlot + step) % kSlots + kSlots) % kSlots;
  return kFirstSlot + offset;
}

void ChooseSlot(int step) {
  if (!gameRunning) return;
  chosenSlot = StepSlot(chosenSlot, step);
  ShowNotice("Slot " + std::to_string(chosenSlot));
}

void SaveChosenSlot() {
  if (!gameRunning) return;
  // A failed write has been reported by the machine's save.
  if (SaveRunningState(chosenSlot)) ShowNotice("State saved to slot " + std::to_string(chosenSlot));
}

void LoadChosenSlot() {
  const std::string path = RunningStatePath(chosenSlot);
  if (path.empty()) return;
  std::error_code error;
  // Checked before loading so that an unused slot gets its own notice.
  if (!std::filesystem::is_regular_file(path, error)) {
    ShowNotice("Slot " + std::to_string(chosenSlot) + " is empty");
    return;
  }
  if (LoadRunningState(chosenSlot)) ShowNotice("State loaded from slot " + std::to_string(chosenSlot));
}
