#include "shell/debugger_memory.h"

#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "debug/commands.h"
#include "debug/debugger.h"
#include "platform/keys.h"
#include "shell/typed_keys.h"

namespace {

constexpr uint32_t kPageUp = 0x21, kPageDown = 0x22, kBracketOpen = 0xDB, kBracketClose = 0xDD, kSlash = 0xBF,
                   kComma = 0xBC, kPeriod = 0xBE;
constexpr int kRows = 16;
constexpr uint32_t kBankBytes = 0x4000;

// What the page shows: the bus, the cartridge ROM a bank at a time, or one
// of the face's regions other than ROM (the ROM view holds every bank).
struct View {
  enum Kind : uint8_t { Bus, Rom, Region } kind = Bus;
  size_t region = 0;  // Region: the face's index
};

size_t view = 0;       // in Views()
uint32_t romBank = 0;  // the ROM view's bank
uint32_t cursor = 0xC000;
int pendingNibble = -1;  // the high digit typed of a byte, -1: none
enum class Typing : uint8_t { None, Jump, Search } typing = Typing::None;
std::string typed, note;

struct Page {
  const MachineFace& face;
  std::vector<MemoryRegion> regions;
  std::vector<View> views;
  const View& Shown() const { return views[view]; }
  uint32_t Banks() const {
    uint32_t banks = 0;
    const uint8_t* bytes = nullptr;
    while (face.romBank(banks, &bytes) > 0) ++banks;
    return banks;
  }
  uint32_t Size() const {
    const View& v = Shown();
    if (v.kind == View::Bus) return 0x10000u;
    if (v.kind == View::Rom) {
      const uint8_t* bytes = nullptr;
      return static_cast<uint32_t>(face.romBank(romBank, &bytes));
    }
    return static_cast<uint32_t>(regions[v.region].size);
  }
  // The address an offset shows as: on the bus its own; a ROM bank where
  // the processor would see it (bank 0 at 0000, the others at 4000); a
  // region at its address (above 0xFFFF for a block out of the processor's
  // sight now).
  uint32_t Address(uint32_t offset) const {
    const View& v = Shown();
    if (v.kind == View::Bus) return offset;
    if (v.kind == View::Rom) return (romBank == 0 ? 0 : kBankBytes) + offset;
    return regions[v.region].address + offset;
  }
  uint8_t Byte(uint32_t offset) const {
    const View& v = Shown();
    if (v.kind == View::Bus) return face.peek(static_cast<uint16_t>(offset));
    if (v.kind == View::Rom) {
      const uint8_t* bytes = nullptr;
      return face.romBank(romBank, &bytes) > offset ? bytes[offset] : 0xFF;
    }
    return regions[v.region].bytes[offset];
  }
  std::string Name() const {
    const View& v = Shown();
    if (v.kind == View::Bus) return "Bus (as the processor sees it)";
    if (v.kind == View::Rom) {
      char text[48];
      std::snprintf(text, sizeof text, "ROM bank %u of %u (, . bank)", romBank, Banks());
      return text;
    }
    return regions[v.region].name;
  }
};

Page Look(const MachineFace& face) {
  Page page{face, face.memoryRegions(), {}};
  page.views.push_back({View::Bus, 0});
  const uint8_t* bytes = nullptr;
  if (face.romBank(0, &bytes) > 0) page.views.push_back({View::Rom, 0});
  for (size_t i = 0; i < page.regions.size(); ++i)
    if (page.regions[i].kind != MemoryKind::Rom) page.views.push_back({View::Region, i});
  if (view >= page.views.size()) view = 0;
  if (page.Shown().kind == View::Rom && romBank >= page.Banks()) romBank = 0;
  if (cursor >= page.Size()) cursor = 0;
  return page;
}

// "BB:AAAA" in a ROM bank, else the address; then the label there.
std::string CursorText(const Page& page) {
  const uint32_t at = page.Address(cursor);
  char text[16];
  const Symbol* label = nullptr;
  if (page.Shown().kind == View::Rom) {
    std::snprintf(text, sizeof text, "%02X:%04X", romBank & 0xFF, at);
    label = DebuggerSymbols().At(romBank, static_cast<uint16_t>(at));
  } else {
    std::snprintf(text, sizeof text, "%04X", at);
    if (at <= 0xFFFF) label = DebuggerSymbols().At(page.face.bankAt(static_cast<uint16_t>(at)), static_cast<uint16_t>(at));
  }
  return label ? std::string(text) + " " + label->name : std::string(text);
}

// A typed byte: on the bus as the program would write it; into a region by
// the face's rules for it (video memory straight, past the video chip's
// latch); ROM only shown.
void WriteByte(const Page& page, uint8_t value) {
  const View& v = page.Shown();
  if (v.kind == View::Bus) page.face.poke(static_cast<uint16_t>(cursor), value);
  else if (v.kind == View::Rom || !page.face.writeRegion(v.region, cursor, value)) note = "ROM is only shown";
}

void FinishTyping(const Page& page) {
  const uint32_t size = page.Size();
  note.clear();
  if (typing == Typing::Jump) {
    // An address as the commands read it: a number, a label, label+offset, BANK:ADDR.
    CommandContext context;
    context.symbols = &DebuggerSymbols();
    context.face = &page.face;
    Command command;
    bool empty = false;
    std::string word, reason;
    if (!ParseCommandLine("x " + typed, context, &command, &empty, &word, &reason) || empty) {
      note = reason + " \"" + word + "\"";
    } else if (page.Shown().kind == View::Rom) {
      // A bank given picks it; the address is its place in the bank.
      const uint8_t* bytes = nullptr;
      if (command.address.bank >= 0 && page.face.romBank(static_cast<uint32_t>(command.address.bank), &bytes) > 0)
        romBank = static_cast<uint32_t>(command.address.bank);
      else if (command.address.bank >= 0)
        note = "no such bank";
      cursor = (command.address.address & (kBankBytes - 1)) % std::max<uint32_t>(page.Size(), 1);
    } else {
      const uint32_t address = command.address.address;
      const uint32_t base = page.Address(0);
      if (page.Shown().kind == View::Bus) cursor = address;
      else if (address >= base && address < base + size) cursor = address - base;
      else note = "not in this block";
    }
  } else if (typing == Typing::Search) {
    std::vector<uint8_t> pattern;
    if (!ParseHexBytes(typed, &pattern) || pattern.empty()) {
      note = "type hex bytes, as 3E 20";
    } else {
      const int64_t found =
          SearchBytes([&](uint32_t at) { return page.Byte(at); }, size, (cursor + 1) % size, pattern);
      if (found < 0) note = "not found";
      else cursor = static_cast<uint32_t>(found);
    }
  }
  typing = Typing::None;
}

int HexDigit(uint32_t key) {
  if (key >= 0x30 && key <= 0x39) return static_cast<int>(key - 0x30);
  if (key >= 0x41 && key <= 0x46) return static_cast<int>(key - 0x41 + 10);
  return -1;
}

}  // namespace

bool ParseHexBytes(const std::string& text, std::vector<uint8_t>* bytes) {
  bytes->clear();
  int high = -1;
  for (char c : text) {
    if (c == ' ' || c == '$' || c == ',') {
      if (high >= 0) return false;
      continue;
    }
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10;
    if (high < 0) {
      high = digit;
    } else {
      bytes->push_back(static_cast<uint8_t>(high << 4 | digit));
      high = -1;
    }
  }
  return high < 0;
}

int64_t SearchBytes(const std::function<uint8_t(uint32_t)>& read, uint32_t size, uint32_t from,
                    const std::vector<uint8_t>& pattern) {
  if (pattern.empty() || pattern.size() > size) return -1;
  const uint32_t starts = size - static_cast<uint32_t>(pattern.size()) + 1;
  for (uint32_t n = 0; n < starts; ++n) {
    const uint32_t at = (from + n) % starts;
    bool match = true;
    for (size_t i = 0; match && i < pattern.size(); ++i) match = read(at + static_cast<uint32_t>(i)) == pattern[i];
    if (match) return at;
  }
  return -1;
}

std::string MemoryPagePlace(const MachineFace& face) {
  const Page page = Look(face);
  return page.Name() + ": " + CursorText(page);
}

void ResetMemoryPage() {
  view = 0;
  romBank = 0;
  cursor = 0xC000;
  pendingNibble = -1;
  typing = Typing::None;
  note.clear();
}

void DrawMemoryPage(const MachineFace& face) {
  const Page page = Look(face);
  const uint32_t size = page.Size();
  ImGui::Text("%s", page.Name().c_str());
  const uint32_t top = (cursor / 8 >= kRows / 2 ? cursor / 8 - kRows / 2 : 0) * 8;
  const bool rom = page.Shown().kind == View::Rom;
  for (int row = 0; row < kRows; ++row) {
    const uint32_t offset = top + static_cast<uint32_t>(row) * 8;
    if (offset >= size) break;
    const uint32_t address = page.Address(offset);
    if (rom) ImGui::Text("%02X:%04X:", romBank & 0xFF, address);
    else if (address > 0xFFFF) ImGui::Text("%05X:", address);
    else ImGui::Text("%04X:", address);
    std::string ascii;
    for (uint32_t i = 0; i < 8 && offset + i < size; ++i) {
      const uint8_t byte = page.Byte(offset + i);
      ImGui::SameLine();
      if (offset + i == cursor) {
        if (pendingNibble >= 0) ImGui::TextColored(ImVec4(1.0f, 0.85f, 0.3f, 1.0f), "%X_", pendingNibble);
        else ImGui::TextColored(ImVec4(1.0f, 0.85f, 0.3f, 1.0f), "%02X", byte);
      } else {
        ImGui::Text("%02X", byte);
      }
      ascii += byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.';
    }
    ImGui::SameLine();
    ImGui::TextDisabled("%s", ascii.c_str());
  }
  ImGui::Text("cursor %s", CursorText(page).c_str());
  if (typing != Typing::None)
    ImGui::TextColored(ImVec4(1.0f, 0.85f, 0.3f, 1.0f), "%s %s_", typing == Typing::Jump ? "go to:" : "find:",
                       typed.c_str());
  else if (!note.empty())
    ImGui::TextColored(ImVec4(1.0f, 0.5f, 0.4f, 1.0f), "%s", note.c_str());
  ImGui::TextDisabled("arrows PgUp PgDn move  0-F write");
  ImGui::TextDisabled("G go to  / find  [ ] block  M back");
}

bool MemoryPageKey(const MachineFace& face, uint32_t key) {
  const Page page = Look(face);
  const uint32_t size = page.Size();
  if (typing != Typing::None) {
    if (key == VkReturn) FinishTyping(page);
    else if (key == VkEscape) typing = Typing::None;
    else if (key == VkBack) {
      if (!typed.empty()) typed.pop_back();
    } else if (const char c = TypedCharacter(key, ShiftHeld())) {
      typed += c;
    }
    return true;
  }
  const auto move = [&](int64_t by) {
    pendingNibble = -1;
    if (size > 0) cursor = static_cast<uint32_t>(((static_cast<int64_t>(cursor) + by) % size + size) % size);
  };
  switch (key) {
    case VkLeft: move(-1); return true;
    case VkRight: move(1); return true;
    case VkUp: move(-8); return true;
    case VkDown: move(8); return true;
    case kPageUp: move(-8 * kRows); return true;
    case kPageDown: move(8 * kRows); return true;
    case kBracketOpen:
    case kBracketClose:
      view = (view + (key == kBracketOpen ? page.views.size() - 1 : 1)) % page.views.size();
      cursor = 0;
      pendingNibble = -1;
      note.clear();
      return true;
    case kComma:
    case kPeriod: {
      if (page.Shown().kind != View::Rom) return false;
      const uint32_t banks = page.Banks();
      romBank = (romBank + (key == kComma ? banks - 1 : 1)) % banks;
      pendingNibble = -1;
      note.clear();
      return true;
    }
    case 'G':
      typing = Typing::Jump;
      typed.clear();
      return true;
    case kSlash:
      typing = Typing::Search;
      typed.clear();
      return true;
    default: break;
  }
  const int digit = HexDigit(key);
  if (digit < 0) return false;
  note.clear();
  if (pendingNibble < 0) {
    pendingNibble = digit;
  } else {
    WriteByte(page, static_cast<uint8_t>(pendingNibble << 4 | digit));
    pendingNibble = -1;
    move(1);
  }
  return true;
}
