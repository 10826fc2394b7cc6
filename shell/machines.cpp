#include "host/loops/gb_game.h"
#include "shell/machines.h"

#include "core/gameboy/gb_frame_loop.h"
#include "core/gameboy/gb_save_state.h"
#include "host/app_state.h"
#include "host/launch.h"
#include "host/loops/sega_game.h"
#include "core/sega/machine.h"
#include "core/sega/save_state.h"

// Each machine puts its frame loop into the launch here.
void WireMachines() {
  runSegaGame = RunSegaGame;
  resetSegaGame = ResetSegaMachine;
  runGameBoyGame = GbRunGame;
  resetGameBoyGame = GbReset;
  segaStates.save = SaveSegaState;
  segaStates.load = LoadSegaState;
  segaStates.stem = []() -> const std::string& { return sega.saveStem; };
  gameBoyStates.save = GbSaveState;
  gameBoyStates.load = GbLoadState;
  gameBoyStates.stem = []() -> const std::string& { return gameName; };
}
