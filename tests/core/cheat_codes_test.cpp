// Cheat codes read into patches: known codes of each format and what they
// do, codes joined with '+', and codes refused with the digit or part at
// fault and the format named.
#include "core/cheat_codes.h"

#include <gtest/gtest.h>

namespace {

constexpr auto kRom = CheatPatch::RomRead;
constexpr auto kRam = CheatPatch::RamWrite;

CheatPatch Patch(CheatPatch::Kind kind, uint16_t address, uint8_t value, int16_t compare = -1, int16_t bank = -1) {
  CheatPatch patch;
  patch.kind = kind;
  patch.address = address;
  patch.value = value;
  patch.compare = compare;
  patch.bank = bank;
  return patch;
}

TEST(CheatCodesTest, KnownCodesMeanWhatTheirDevicesDid) {
  struct Case {
    Console console;
    const char* code;
    std::vector<CheatPatch> patches;
  };
  const Case kCases[] = {
      // Game Boy Game Genie, six digits: every bank at the address.
      {Console::GameBoy, "0A1-B9F", {Patch(kRom, 0x01B9, 0x0A)}},
      // Nine digits: 0x03 at 0x085F becomes 0x06; 0x02 at 0x3D49 becomes 0x05.
      {Console::GameBoy, "068-5FF-E66", {Patch(kRom, 0x085F, 0x06, 0x03)}},
      {Console::GameBoy, "05d-49c-e62", {Patch(kRom, 0x3D49, 0x05, 0x02)}},
      {Console::GameBoy, "05D49CE62", {Patch(kRom, 0x3D49, 0x05, 0x02)}},
      // GameShark: type, value, address low byte first.
      {Console::GameBoy, "01FF24C1", {Patch(kRam, 0xC124, 0xFF)}},
      {Console::GameBoy, "9105C0D2", {Patch(kRam, 0xD2C0, 0x05, -1, 1)}},
      {Console::GameBoy, "8203A0A1", {Patch(kRam, 0xA1A0, 0x03, -1, 2)}},
      // The Game Gear's Game Genie reads as the Game Boy's, over 48 KB of ROM.
      {Console::GameGear, "068-5FF-E66", {Patch(kRom, 0x085F, 0x06, 0x03)}},
      {Console::MasterSystem, "1A2-3B4-E66", {Patch(kRom, 0xB23B, 0x1A, 0x03)}},
      // Pro Action Replay: two digits that do nothing, the address, the value.
      {Console::GameGear, "00C1-2309", {Patch(kRam, 0xC123, 0x09)}},
      {Console::MasterSystem, "00DFFE01", {Patch(kRam, 0xDFFE, 0x01)}},
      // Plain codes: RAM written each frame, or ROM read patches.
      {Console::GameBoy, "C0A0:63", {Patch(kRam, 0xC0A0, 0x63)}},
      {Console::GameBoy, "0150:C9", {Patch(kRom, 0x0150, 0xC9)}},
      {Console::GameBoy, "4123:00:FF", {Patch(kRom, 0x4123, 0x00, 0xFF)}},
      {Console::GameGear, "8123:00:FF", {Patch(kRom, 0x8123, 0x00, 0xFF)}},
      {Console::GameGear, "DFF0:7F", {Patch(kRam, 0xDFF0, 0x7F)}},
      // Joined codes make one cheat.
      {Console::GameBoy, " 01FF24C1 + 0A1-B9F ", {Patch(kRam, 0xC124, 0xFF), Patch(kRom, 0x01B9, 0x0A)}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    std::vector<CheatPatch> patches;
    std::string reason;
    ASSERT_TRUE(DecodeCheatCode(c.console, c.code, &patches, &reason)) << reason;
    EXPECT_EQ(patches, c.patches);
  }
}

TEST(CheatCodesTest, UnreadableCodesAreRefusedWithTheirReason) {
  struct Case {
    Console console;
    const char* code;
    const char* reason;
  };
  const Case kCases[] = {
      {Console::GameBoy, "0G1-B9F", "digit 2 'G' is not a hexadecimal digit (Game Genie ABC-DEF)"},
      {Console::GameBoy, "068-5FF-EX6", "digit 8 'X' is not a hexadecimal digit (Game Genie ABC-DEF-GHI)"},
      {Console::GameBoy, "0A-1B9F", "digit 3 '-' is not a hexadecimal digit (Game Genie ABC-DEF)"},
      {Console::GameBoy, "0A1B-9F", "'-' belongs after digit 3 (Game Genie ABC-DEF)"},
      {Console::GameBoy, "068-5F7-E66", "digit 6 makes address 885F, past the cartridge ROM (Game Genie ABC-DEF-GHI)"},
      {Console::GameGear, "068-5F3-E66", "digit 6 makes address C85F, past the cartridge ROM (Game Genie ABC-DEF-GHI)"},
      {Console::GameBoy, "01FF2440", "address 4024 is not RAM (GameShark TTVVLLHH)"},
      {Console::GameBoy, "A1FF24C1", "digits 1-2 'A1' are no GameShark type for address C124 (01; 80-8F at A000-BFFF; 90-97 at D000-DFFF)"},
      {Console::GameGear, "0012-3409", "address 1234 is not RAM (Pro Action Replay 00AA-AAVV)"},
      {Console::GameGear, "0A1-B9F", "not a Game Genie ABC-DEF-GHI, Pro Action Replay 00AA-AAVV, AAAA:VV or AAAA:VV:CC code"},
      {Console::GameBoy, "0A1B9F0", "not a Game Genie ABC-DEF-GHI or ABC-DEF, GameShark TTVVLLHH, AAAA:VV or AAAA:VV:CC code"},
      {Console::GameBoy, "C000:01:02", "address C000 is not cartridge ROM, where a compare byte belongs (AAAA:VV:CC)"},
      {Console::GameBoy, "C00:01", "digit 4 ':' is not a hexadecimal digit (AAAA:VV)"},
      {Console::GameBoy, "C000:1", "digit 6 is missing (AAAA:VV)"},
      {Console::GameBoy, "C000:011", "too long: AAAA:VV has 6 digits"},
      {Console::GameBoy, "01FF24C1+", "an empty code"},
      {Console::GameBoy, "01FF24C1+0Z1-B9F", "0Z1-B9F: digit 2 'Z' is not a hexadecimal digit (Game Genie ABC-DEF)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    std::vector<CheatPatch> patches{Patch(kRam, 1, 2)};
    std::string reason;
    EXPECT_FALSE(DecodeCheatCode(c.console, c.code, &patches, &reason));
    EXPECT_EQ(reason, c.reason);
    EXPECT_EQ(patches.size(), 1u);  // nothing of a refused code is added
  }
}

TEST(CheatCodesTest, ListLinesGoBothWays) {
  const CheatEntry entry{"068-5FF-E66", "Seven lives", false};
  CheatEntry back;
  std::string reason;
  ASSERT_TRUE(ParseCheatEntryLine(Console::GameBoy, CheatEntryLine(entry), &back, &reason)) << reason;
  EXPECT_EQ(back, entry);
  EXPECT_FALSE(ParseCheatEntryLine(Console::GameBoy, "maybe\t068-5FF-E66\tx", &back, &reason));
  EXPECT_EQ(reason, "a line is on or off, a tab, the code, a tab and the name");
  EXPECT_FALSE(ParseCheatEntryLine(Console::GameBoy, "on\t068-5F7\tx", &back, &reason));
  EXPECT_EQ(reason, "digit 6 makes address 885F, past the cartridge ROM (Game Genie ABC-DEF)");
}

}  // namespace
