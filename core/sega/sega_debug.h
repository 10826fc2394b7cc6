// What the debugger reaches on the Game Gear / Master System: the hook the
// Z80's run loop calls before each instruction once it is set, watched
// writes (their pages leave the write table, so only they take the slow
// path), the registers by name, the disassembly and the trace line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/machine_face.h"

// nullptr: no hook. The run loop looks at it once per run call.
extern const DebugHook* segaDebugHook;
// The caller's watch kinds (65536 entries) or nullptr, and the 1 KB pages
// that hold a watched write.
extern const uint8_t* segaWatchKinds;
extern bool segaWatchedPage[64];
// The instruction the hooked run loop runs now (or ran last): the one a
// watched access is told of.
extern uint16_t segaDebugAt;

void SegaSetDebugHook(const DebugHook* hook);
void SegaSetWatches(const uint8_t* kinds);
// Watched ports and bytes of video RAM (0x4000 entries): the port
// handlers are wrapped while either is set.
void SegaSetPortWatches(const uint8_t* kinds);
void SegaSetVideoWatches(const uint8_t* kinds);
// From the write path of a page of watched writes.
void SegaWatchedWrite(uint16_t address);
// Tells the hook of a watched access by the instruction at segaDebugAt.
void SegaTellAccess(uint16_t address, bool write);

size_t SegaRegisterCount();
const char* SegaRegisterName(size_t index, int* bits);
uint32_t SegaReadRegister(size_t index);
void SegaWriteRegister(size_t index, uint32_t value);
uint8_t SegaPeek(uint16_t address);
void SegaPoke(uint16_t address, uint8_t value);
uint32_t SegaBankAt(uint16_t address);
void SegaTraceLine(std::string* line);
// The memory editor's ROM banks and its writes to the regions (MachineFace).
size_t SegaRomBank(uint32_t bank, const uint8_t** bytes);
bool SegaWriteRegion(size_t region, size_t offset, uint8_t value);

// The instruction at `address` (bytes read with SegaPeek) as text; its length.
int Z80Disassemble(uint16_t address, std::string* text);
