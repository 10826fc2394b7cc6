#include "shell/machines.h"

#include "gameboy/gb_frame_loop.h"
#include "gameboy/gb_save_state.h"
#include "host/app_state.h"
#include "host/launch.h"
#include "sega/frame_loop.h"
#include "sega/machine.h"
#include "sega/save_state.h"

// Each machine puts its frame loop into the launch here.
void WireMachines() {
  runSegaGame = RunSegaGame;
  resetSegaGame = ResetSegaMachine;
  runGameBoyGame = GbRunGame;
  resetGameBoyGame = GbReset;
  segaStates.save = [](int slot) {
    SaveSegaState(slot);
    return true;
  };
  segaStates.load = [](int slot) {
    LoadSegaState(slot);
    return true;
  };
  segaStates.stem = []() -> const std::string& { return segaSaveStem; };
  gameBoyStates.save = [](int slot) {
    GbSaveState(slot);
    return true;
  };
  gameBoyStates.load = [](int slot) {
    GbLoadState(slot);
    return true;
  };
  gameBoyStates.stem = []() -> const std::string& { return gameName; };
}
