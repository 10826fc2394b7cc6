#include "core/cheat_codes.h"

#include <algorithm>
#include <cctype>

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string Trimmed(const std::string& text) {
  size_t first = 0, last = text.size();
  while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) first++;
  while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) last--;
  return text.substr(first, last - first);
}

bool IsSega(Console console) { return console != Console::GameBoy; }

// The highest ROM address: the Game Boy's cartridge ROM ends at 0x7FFF, the
// Sega mapper's three slots at 0xBFFF.
uint32_t RomEnd(Console console) { return IsSega(console) ? 0xC000 : 0x8000; }

char Hex4(int value) { return "0123456789ABCDEF"[value & 15]; }
std::string Hex(uint32_t value, int digits) {
  std::string text;
  for (int i = digits - 1; i >= 0; i--) text += Hex4(static_cast<int>(value >> (4 * i)));
  return text;
}

// The digits of `code` in the groups `layout` gives ("3-3-3": three groups of
// three digits with a dash between, "4:2": four, a colon, two); false with
// the reason.
bool ReadDigits(const std::string& code, const char* layout, const char* format, std::vector<int>* digits,
                std::string* reason) {
  digits->clear();
  size_t at = 0;
  int digitNumber = 0;
  for (const char* part = layout; *part; part++) {
    if (*part < '0' || *part > '9') {
      if (at >= code.size() || code[at] != *part) {
        *reason = std::string("'") + *part + "' belongs after digit " + std::to_string(digitNumber) + " (" +
                  format + ")";
        return false;
      }
      at++;
      continue;
    }
    for (int n = *part - '0'; n > 0; n--) {
      digitNumber++;
      if (at >= code.size()) {
        *reason = "digit " + std::to_string(digitNumber) + " is missing (" + format + ")";
        return false;
      }
      const int value = HexValue(code[at]);
      if (value < 0) {
        *reason = "digit " + std::to_string(digitNumber) + " '" + code[at] + "' is not a hexadecimal digit (" +
                  format + ")";
        return false;
      }
      digits->push_back(value);
      at++;
    }
  }
  if (at != code.size()) {
    *reason = std::string("too long: ") + format + " has " + std::to_string(digitNumber) + " digits";
    return false;
  }
  return true;
}

uint32_t Number(const std::vector<int>& digits, size_t first, size_t count) {
  uint32_t value = 0;
  for (size_t i = first; i < first + count; i++) value = value << 4 | static_cast<uint32_t>(digits[i]);
  return value;
}

// Game Genie: digits 1-2 the value; digits 6, 3, 4, 5 the address with
// digit 6 inverted; digits 7 and 9 the compare byte, rotated right by two
// and flipped in bits 1 and 3-7 (digit 8 is the device's own check).
bool DecodeGameGenie(Console console, const std::vector<int>& d, const char* format, CheatPatch* patch,
                     std::string* reason) {
  patch->kind = CheatPatch::RomRead;
  patch->value = static_cast<uint8_t>(d[0] << 4 | d[1]);
  patch->address = static_cast<uint16_t>((d[5] ^ 0xF) << 12 | d[2] << 8 | d[3] << 4 | d[4]);
  if (patch->address >= RomEnd(console)) {
    *reason = std::string("digit 6 makes address ") + Hex(patch->address, 4) + ", past the cartridge ROM (" +
              format + ")";
    return false;
  }
  patch->compare = -1;
  if (d.size() == 9) {
    const uint8_t stored = static_cast<uint8_t>(d[6] << 4 | d[8]);
    const uint8_t rotated = static_cast<uint8_t>(stored >> 2 | stored << 6);
    patch->compare = static_cast<int16_t>(rotated ^ 0xBA);
  }
  return true;
}

bool IsRamAddress(Console console, uint32_t address) {
  if (IsSega(console)) return address >= 0xC000;
  return address >= 0x8000;
}

// One code of the console's formats.
bool DecodeOne(Console console, const std::string& code, std::vector<CheatPatch>* out, std::string* reason) {
  std::vector<int> d;
  CheatPatch patch;
  const size_t colons = static_cast<size_t>(std::count(code.begin(), code.end(), ':'));
  if (colons > 0) {
    const bool compared = colons == 2;
    const char* format = compared ? "AAAA:VV:CC" : "AAAA:VV";
    if (colons > 2 || !ReadDigits(code, compared ? "4:2:2" : "4:2", format, &d, reason)) {
      if (colons > 2) *reason = "too many colons (AAAA:VV or AAAA:VV:CC)";
      return false;
    }
    patch.address = static_cast<uint16_t>(Number(d, 0, 4));
    patch.value = static_cast<uint8_t>(Number(d, 4, 2));
    if (compared) {
      if (patch.address >= RomEnd(console)) {
        *reason = "address " + Hex(patch.address, 4) + " is not cartridge ROM, where a compare byte belongs (" +
                  format + ")";
        return false;
      }
      patch.kind = CheatPatch::RomRead;
      patch.compare = static_cast<int16_t>(Number(d, 6, 2));
    } else {
      patch.kind = patch.address < RomEnd(console) ? CheatPatch::RomRead : CheatPatch::RamWrite;
    }
    out->push_back(patch);
    return true;
  }
  std::string digitsOnly;
  for (char c : code)
    if (c != '-') digitsOnly += c;
  const size_t dashes = code.size() - digitsOnly.size();
  if (digitsOnly.size() == 9 || (!IsSega(console) && digitsOnly.size() == 6)) {
    const bool nine = digitsOnly.size() == 9;
    const char* format = nine ? "Game Genie ABC-DEF-GHI" : "Game Genie ABC-DEF";
    const std::string& text = dashes ? code : digitsOnly;
    if (!ReadDigits(text, dashes ? (nine ? "3-3-3" : "3-3") : (nine ? "9" : "6"), format, &d, reason) ||
        !DecodeGameGenie(console, d, format, &patch, reason))
      return false;
    out->push_back(patch);
    return true;
  }
  if (digitsOnly.size() == 8) {
    const char* format = IsSega(console) ? "Pro Action Replay 00AA-AAVV" : "GameShark TTVVLLHH";
    if (!ReadDigits(dashes ? code : digitsOnly, dashes ? "4-4" : "8", format, &d, reason)) return false;
    patch.kind = CheatPatch::RamWrite;
    if (IsSega(console)) {
      patch.address = static_cast<uint16_t>(Number(d, 2, 4));
      patch.value = static_cast<uint8_t>(Number(d, 6, 2));
    } else {
      const uint32_t type = Number(d, 0, 2);
      patch.value = static_cast<uint8_t>(Number(d, 2, 2));
      patch.address = static_cast<uint16_t>(Number(d, 6, 2) << 8 | Number(d, 4, 2));
      // 00 and 01 write where the bank mapped now is; 8n picks cartridge
      // RAM bank n, 9n work RAM bank n (Game Boy Color).
      if (type >= 0x80 && type <= 0x8F && patch.address >= 0xA000 && patch.address < 0xC000) {
        patch.bank = static_cast<int16_t>(type & 0x0F);
      } else if (type >= 0x90 && type <= 0x97 && patch.address >= 0xD000 && patch.address < 0xE000) {
        patch.bank = static_cast<int16_t>(type & 0x07);
      } else if (type > 0x01) {
        *reason = "digits 1-2 '" + Hex(type, 2) + "' are no GameShark type for address " + Hex(patch.address, 4) +
                  " (01; 80-8F at A000-BFFF; 90-97 at D000-DFFF)";
        return false;
      }
    }
    if (!IsRamAddress(console, patch.address)) {
      *reason = "address " + Hex(patch.address, 4) + " is not RAM (" + format + ")";
      return false;
    }
    out->push_back(patch);
    return true;
  }
  *reason = IsSega(console) ? "not a Game Genie ABC-DEF-GHI, Pro Action Replay 00AA-AAVV, AAAA:VV or AAAA:VV:CC code"
                            : "not a Game Genie ABC-DEF-GHI or ABC-DEF, GameShark TTVVLLHH, AAAA:VV or AAAA:VV:CC code";
  return false;
}

}  // namespace

bool DecodeCheatCode(Console console, const std::string& code, std::vector<CheatPatch>* patches,
                     std::string* reason) {
  std::string ignored;
  if (!reason) reason = &ignored;
  std::vector<CheatPatch> decoded;
  size_t start = 0;
  for (;;) {
    const size_t plus = code.find('+', start);
    const std::string one = Trimmed(code.substr(start, plus == std::string::npos ? std::string::npos : plus - start));
    if (one.empty()) {
      *reason = "an empty code";
      return false;
    }
    if (!DecodeOne(console, one, &decoded, reason)) {
      if (plus != std::string::npos || start > 0) *reason = one + ": " + *reason;
      return false;
    }
    if (plus == std::string::npos) break;
    start = plus + 1;
  }
  patches->insert(patches->end(), decoded.begin(), decoded.end());
  return true;
}

std::string CheatEntryLine(const CheatEntry& entry) {
  return std::string(entry.enabled ? "on" : "off") + "\t" + entry.code + "\t" + entry.name;
}

bool ParseCheatEntryLine(Console console, const std::string& line, CheatEntry* entry, std::string* reason) {
  const size_t tab = line.find('\t');
  const std::string state = line.substr(0, tab);
  if (tab == std::string::npos || (state != "on" && state != "off")) {
    *reason = "a line is on or off, a tab, the code, a tab and the name";
    return false;
  }
  const size_t second = line.find('\t', tab + 1);
  entry->enabled = state == "on";
  entry->code = Trimmed(line.substr(tab + 1, second == std::string::npos ? std::string::npos : second - tab - 1));
  entry->name = second == std::string::npos ? "" : line.substr(second + 1);
  std::vector<CheatPatch> patches;
  return DecodeCheatCode(console, entry->code, &patches, reason);
}
