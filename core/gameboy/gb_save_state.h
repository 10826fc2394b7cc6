// Game Boy save states: a 512-byte header of 32-bit little-endian fields,
// then the machine's RAM (188416 bytes) with zero runs encoded as 0x00 and a
// count byte k standing for k + 1 zero bytes, then the extension block of
// the fields the header has no room for, then the check
// (core/state_encoding.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/state_encoding.h"

constexpr size_t kGbStateHeaderBytes = 512;
constexpr size_t kGbStateImageBytes = 0x2E000;

// The header's layout (bytes 418-419 reserved): the one table that both the
// writer and the reader walk, over the running machine's fields; and the
// cartridge's fields from 424 on, which a marker word at 420 announces (a
// file without it leaves them as they are).
std::vector<StoredField> GbStateHeaderFields();
std::vector<StoredField> GbStateCartFields();

// The extension block's fields over machine `m` (version
// kGbStateExtensionVersion), and the bytes they take.
struct GbMachine;
constexpr uint32_t kGbStateExtensionVersion = 1;
std::vector<StoredField> GbStateExtensionFields(GbMachine* m);
uint32_t GbStateExtensionBytes();

// The running machine as a state file's bytes, and back. A file that
// CheckStateFile refuses is not restored (the fault returned, nothing
// changed); every restored value that selects memory is brought into its
// valid range before the mapping is rebuilt, so no file can make the machine
// leave its buffers.
void GbBuildState(std::vector<uint8_t>* file);
StateFault GbRestoreState(const uint8_t* file, size_t length);
