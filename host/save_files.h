// Whole-file reads and the safe replacing write that both machines use for
// their battery RAM and save states, and the rule that turns a game's name
// into the stem of its save files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Writes the bytes to a fresh temporary file in the same folder and renames
// it over `path`, so a failed write leaves the old file whole and no
// temporary behind. False on failure.
bool WriteFileAtomically(const std::string& path, const uint8_t* data, size_t length);
// Reads at most maxBytes from the start of the file. False when it cannot be
// opened or read.
bool ReadFileStart(const std::string& path, size_t maxBytes, std::vector<uint8_t>* data);
// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* data);

// A UTF-8 name made safe as a file stem in the save folder: "/" and control
// characters (C0, DEL and the C1 range U+0080-U+009F) each become one "_".
std::string SanitizeFileStem(const std::string& name);
