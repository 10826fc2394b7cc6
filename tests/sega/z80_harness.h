// A Z80 on a plain 64 KB memory with stub ports, for instruction tests that
// need none of the rest of the machine.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <vector>

#include "core/sega/memory.h"
#include "core/sega/z80.h"

struct PortWrite {
  uint8_t port;
  uint8_t value;
  int32_t cyclesToGo;
  bool operator==(const PortWrite&) const = default;
};

class Z80Harness : public ::testing::Test {
 public:
  // The port OUT (kProbePort),A reports the budget left: a probe placed after
  // an instruction measures what the instruction cost.
  static constexpr uint8_t kProbePort = 0xFE;
  static constexpr int32_t kProbeBudget = 2000000;

  static inline std::vector<uint8_t> memory;
  static inline std::vector<PortWrite> writes;
  static inline std::vector<uint8_t> portsRead;
  static inline std::deque<uint8_t> readValues;  // answered in order, then 0xFF

  static uint8_t StubRead(uint8_t port) {
    portsRead.push_back(port);
    if (readValues.empty()) return 0xFF;
    uint8_t v = readValues.front();
    readValues.pop_front();
    return v;
  }
  static void StubWrite(uint8_t port, uint8_t value, int32_t cyclesToGo) {
    writes.push_back({port, value, cyclesToGo});
  }

  void SetUp() override {
    savedRead = z80PortRead;
    savedWrite = z80PortWrite;
    ResetMachine();
  }

  // A fresh processor over cleared memory (also between cases of a table).
  static void ResetMachine() {
    memory.assign(65536, 0);
    writes.clear();
    portsRead.clear();
    readValues.clear();
    z80PortRead = StubRead;
    z80PortWrite = StubWrite;
    UseFlatMemory(memory.data());
    Z80Reset();
    sega.InterruptRequest = 0;
  }

  void TearDown() override {
    UseFlatMemory(nullptr);
    z80PortRead = savedRead;
    z80PortWrite = savedWrite;
    sega.InterruptRequest = 0;
  }

  static void Load(uint16_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) memory[at++] = b;
  }

  // Places OUT (probe),A then HALT at `at`.
  static void Probe(uint16_t at) { Load(at, {0xD3, kProbePort, 0x76}); }

  // Runs code at `start` (PC set there) with a probe right after it and at
  // any extra addresses; returns the cycles the code took before the first
  // probe fired, or -1 when none did.
  static int32_t Cost(uint16_t start, std::initializer_list<uint8_t> code,
                      std::initializer_list<uint16_t> otherProbes = {}) {
    Load(start, code);
    Probe(static_cast<uint16_t>(start + code.size()));
    for (uint16_t at : otherProbes) Probe(at);
    sega.z80.PC = start;
    return RunToProbe();
  }

  // Runs from the current PC until the first probe; its cost as above.
  static int32_t RunToProbe() {
    writes.clear();
    Z80Run(kProbeBudget);
    for (const PortWrite& w : writes)
      if (w.port == kProbePort) return kProbeBudget - 11 - w.cyclesToGo;
    return -1;
  }

  Z80PortReadFn savedRead = nullptr;
  Z80PortWriteFn savedWrite = nullptr;
};
