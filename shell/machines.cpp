#include "shell/machines.h"

#include "gameboy/gb_frame_loop.h"
#include "host/launch.h"
#include "sega/frame_loop.h"
#include "sega/machine.h"

// Each machine puts its frame loop into the launch here.
void WireMachines() {
  runSegaGame = RunSegaGame;
  resetSegaGame = ResetSegaMachine;
  runGameBoyGame = GbRunGame;
  resetGameBoyGame = GbReset;
}
