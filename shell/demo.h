#pragma once

#include <string>

// Writes the built-in demo cartridge to a file of its own and returns its
// path, or "" when it cannot be written.
std::string DemoCartridgePath();
