// Building cartridge images in tests, benchmarks and fuzz seeds: a tiny Z80
// code builder and an image that code and data are placed in.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

// Z80 machine code, appended instruction by instruction.
struct Z80Code {
  std::vector<uint8_t> bytes;
  uint16_t origin = 0;

  explicit Z80Code(uint16_t start = 0) : origin(start) {}
  uint16_t Here() const { return static_cast<uint16_t>(origin + bytes.size()); }
  Z80Code& Raw(std::initializer_list<uint8_t> list) {
    bytes.insert(bytes.end(), list);
    return *this;
  }
  Z80Code& Word(uint16_t value) { return Raw({static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)}); }
  Z80Code& Di() { return Raw({0xF3}); }
  Z80Code& Ei() { return Raw({0xFB}); }
  Z80Code& Im1() { return Raw({0xED, 0x56}); }
  Z80Code& Halt() { return Raw({0x76}); }
  Z80Code& Reti() { return Raw({0xED, 0x4D}); }
  Z80Code& LdA(uint8_t n) { return Raw({0x3E, n}); }
  Z80Code& LdB(uint8_t n) { return Raw({0x06, n}); }
  Z80Code& LdC(uint8_t n) { return Raw({0x0E, n}); }
  Z80Code& LdSp(uint16_t nn) { return Raw({0x31}).Word(nn); }
  Z80Code& LdHl(uint16_t nn) { return Raw({0x21}).Word(nn); }
  Z80Code& LdDe(uint16_t nn) { return Raw({0x11}).Word(nn); }
  Z80Code& LdAFrom(uint16_t nn) { return Raw({0x3A}).Word(nn); }
  Z80Code& LdATo(uint16_t nn) { return Raw({0x32}).Word(nn); }
  Z80Code& Out(uint8_t port) { return Raw({0xD3, port}); }
  Z80Code& In(uint8_t port) { return Raw({0xDB, port}); }
  Z80Code& Otir() { return Raw({0xED, 0xB3}); }
  Z80Code& Jp(uint16_t nn) { return Raw({0xC3}).Word(nn); }
  Z80Code& JrSelf() { return Raw({0x18, 0xFE}); }  // spins on itself
  Z80Code& OutValue(uint8_t port, uint8_t value) { return LdA(value).Out(port); }
  Z80Code& VdpRegister(int reg, uint8_t value) {
    return OutValue(0xBF, value).OutValue(0xBF, static_cast<uint8_t>(0x80 | reg));
  }
  // code 0x40: video RAM write, 0xC0: colour RAM write, 0x00: read.
  Z80Code& VdpAddress(uint16_t address, uint8_t code) {
    return OutValue(0xBF, static_cast<uint8_t>(address)).OutValue(0xBF, static_cast<uint8_t>(((address >> 8) & 0x3F) | code));
  }
  // Sends `count` bytes (1-256) from `source` to a port with OTIR.
  Z80Code& SendBlock(uint16_t source, int count, uint8_t port) {
    return LdHl(source).LdB(static_cast<uint8_t>(count)).LdC(port).Otir();
  }
};

// A cartridge image: code and data placed at their addresses.
struct RomBuilder {
  std::vector<uint8_t> image;
  explicit RomBuilder(size_t bytes = 0x8000) : image(bytes, 0x00) {}
  RomBuilder& Place(const Z80Code& code) { return Place(code.origin, code.bytes); }
  RomBuilder& Place(size_t address, const std::vector<uint8_t>& bytes) {
    std::memcpy(image.data() + address, bytes.data(), bytes.size());
    return *this;
  }
};
