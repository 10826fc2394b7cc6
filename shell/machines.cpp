#include "shell/machines.h"

#include "host/launch.h"

// Each machine puts its frame loop into the launch here.
void WireMachines() {
}
