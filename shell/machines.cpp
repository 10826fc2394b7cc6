#include "shell/machines.h"

#include "gameboy/gb_frame_loop.h"
#include "host/launch.h"

// Each machine puts its frame loop into the launch here.
void WireMachines() {
  runGameBoyGame = GbRunGame;
  resetGameBoyGame = GbReset;
}
