#include "shell/demo.h"

// Placeholder until the demo cartridge lands.
std::string DemoCartridgePath() { return ""; }
