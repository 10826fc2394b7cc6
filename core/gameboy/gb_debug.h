// What the debugger reaches on the Game Boy: the hook the run loop calls
// before each instruction once it is set, watched bytes (marked in
// gb.handlerFlags, so only their accesses leave the plain path), the
// registers by name, the disassembly and the trace line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/machine_face.h"

// Marks of watched bytes in gb.handlerFlags, beside the handler bits.
constexpr uint8_t kGbReadWatched = 0x04;
constexpr uint8_t kGbWriteWatched = 0x08;

// nullptr: no hook. The run loop looks at these once per slice.
extern const DebugHook* gbDebugHook;
extern int gbFixedLy;  // -1: LY reads as the LCD has it
// The instruction the hooked run loop runs now (or ran last): the one a
// watched access is told of.
extern uint16_t gbDebugAt;

void GbSetDebugHook(const DebugHook* hook);
void GbSetWatches(const uint8_t* kinds);
// Marks the watched bytes in gb.handlerFlags again (after the map is built
// anew); `clearing` also takes the marks of bytes no longer watched away.
void GbMarkWatches(bool clearing = false);
void GbSetFixedLy(int ly);
// LY as the processor reads it.
inline uint8_t GbLyAsRead(uint8_t ly) { return gbFixedLy < 0 ? ly : static_cast<uint8_t>(gbFixedLy); }

size_t GbRegisterCount();
const char* GbRegisterName(size_t index, int* bits);
uint32_t GbReadRegister(size_t index);
void GbWriteRegister(size_t index, uint32_t value);
uint8_t GbPeek(uint16_t address);
void GbPoke(uint16_t address, uint8_t value);
uint32_t GbBankAt(uint16_t address);
void GbTraceLine(std::string* line);
// The memory editor's ROM banks and its writes to the regions (MachineFace).
size_t GbRomBank(uint32_t bank, const uint8_t** bytes);
bool GbWriteRegion(size_t region, size_t offset, uint8_t value);

// The instruction at `address` (bytes read with GbPeek) as text; its length.
int GbDisassemble(uint16_t address, std::string* text);
