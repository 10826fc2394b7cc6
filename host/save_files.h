// Whole-file reads and the safe replacing write that both machines use for
// their battery RAM and save states, and the rule that turns a game's name
// into the stem of its save files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/file_stem.h"

// Writes the bytes to a fresh temporary file in the same folder and renames
// it over `path`, so a failed write leaves the old file whole and no
// temporary behind. False on failure, with the system's error in *error.
bool WriteFileAtomically(const std::string& path, const uint8_t* data, size_t length, int* error = nullptr);
// WriteFileAtomically for the files a player keeps (states, battery RAM): a
// failure is reported on screen and on standard error with the file's name
// and the system's reason, and counted.
bool WriteSaveFile(const std::string& path, const uint8_t* data, size_t length);
// Save files that could not be written since the program started (the
// command line turns any into exit status 3).
int SaveFailureCount();

// Reads a state file of a layout with this header and image and judges it
// (host/state_encoding.h); true when it may be restored, with the file in
// *file and its length without the check in *payload. A missing file is
// silent. A file that cannot be read or is refused is reported, and moved
// aside as "<path>.damaged" (or "<path>.damaged-2" and on, when an earlier
// one is there) so that the next save does not overwrite it.
bool ReadStateFile(const std::string& path, size_t headerBytes, size_t imageBytes, std::vector<uint8_t>* file,
                   size_t* payload);
// The same for a state that its machine judges itself: a file longer than
// `largest` is refused unread. RefuseStateFile reports a file the machine
// refused with its reason and keeps it aside in the same way.
bool ReadLimitedStateFile(const std::string& path, size_t largest, std::vector<uint8_t>* file);
void RefuseStateFile(const std::string& path, const std::string& why);
// Reads at most maxBytes from the start of the file. False when it cannot be
// opened or read.
bool ReadFileStart(const std::string& path, size_t maxBytes, std::vector<uint8_t>* data);
// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* data);

