#pragma once

#include <string>

// Writes the built-in demo cartridges to files of their own (under the data
// folder) and returns the Game Boy one's path, or "" when it cannot be
// written.
std::string DemoCartridgePath();
// Where DemoCartridgePath puts the Game Gear demo.
std::string GameGearDemoPath();
