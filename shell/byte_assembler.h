// A tiny assembler for the demo cartridges: bytes placed at an address,
// labels, and 8-bit relative (jr) or 16-bit little-endian absolute operands
// resolved at the end. Both the Game Boy's processor and the Z80 encode
// their jumps this way.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

struct ByteAssembler {
  explicit ByteAssembler(size_t size) : rom(size, 0) {}

  std::vector<uint8_t> rom;
  size_t pc = 0;
  std::map<std::string, size_t> labels;
  struct Fixup {
    size_t at;
    std::string label;
    bool relative;
  };
  std::vector<Fixup> fixups;

  void Org(size_t address) { pc = address; }
  void Byte(uint8_t b) { rom[pc++] = b; }
  void Bytes(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) Byte(b);
  }
  void Word(uint16_t w) { Bytes({static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8)}); }
  void Label(const std::string& name) { labels[name] = pc; }

  // An opcode (or prefix and opcode) followed by a label operand.
  void Jr(uint8_t opcode, const std::string& label) {
    Byte(opcode);
    fixups.push_back({pc, label, true});
    Byte(0);
  }
  void Abs(uint8_t opcode, const std::string& label) {
    Byte(opcode);
    fixups.push_back({pc, label, false});
    Word(0);
  }
  void Resolve() {
    for (const Fixup& f : fixups) {
      size_t target = labels.at(f.label);
      if (f.relative) {
        rom[f.at] = static_cast<uint8_t>(static_cast<int>(target) - static_cast<int>(f.at + 1));
      } else {
        rom[f.at] = static_cast<uint8_t>(target);
        rom[f.at + 1] = static_cast<uint8_t>(target >> 8);
      }
    }
  }
};

// Sequences the demos share: the Game Boy's processor encodes these
// instructions (bit n,r; jr z / nc / c; cp n; ld a,n) as the Z80 does.

// `stepLess` once when bit `bitLess` of the tested register is set,
// `stepMore` once when bit `bitMore` is; bitLess and bitMore are the second
// bytes of "bit n,r" (after the 0xCB prefix).
inline void StepByButtons(ByteAssembler& a, const std::string& name, uint8_t bitLess, uint8_t bitMore,
                          uint8_t stepLess, uint8_t stepMore) {
  a.Bytes({0xCB, bitLess});
  a.Jr(0x28, name + "_noless");  // jr z
  a.Byte(stepLess);
  a.Label(name + "_noless");
  a.Bytes({0xCB, bitMore});
  a.Jr(0x28, name + "_nomore");
  a.Byte(stepMore);
  a.Label(name + "_nomore");
}

// Holds a between `low` and `high`.
inline void ClampA(ByteAssembler& a, const std::string& name, uint8_t low, uint8_t high) {
  a.Bytes({0xFE, low});  // cp low
  a.Jr(0x30, name + "_abovelow");  // jr nc
  a.Bytes({0x3E, low});  // ld a,low
  a.Label(name + "_abovelow");
  a.Bytes({0xFE, static_cast<uint8_t>(high + 1)});
  a.Jr(0x38, name + "_belowhigh");  // jr c
  a.Bytes({0x3E, high});
  a.Label(name + "_belowhigh");
}
