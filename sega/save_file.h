// Whole-file reads and writes for the save files of the Sega machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Writes a temporary file beside `path` and renames it over the old one, so
// a failed write leaves the previous file as it was. False on failure.
bool WriteFileAtomically(const std::string& path, const uint8_t* data, size_t length);
// Reads at most maxBytes from the start of the file. False when it cannot be
// opened or read.
bool ReadFileStart(const std::string& path, size_t maxBytes, std::vector<uint8_t>* data);
