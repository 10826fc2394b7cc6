#include "shell/debugger_memory.h"

#include <imgui.h>

#include <cctype>
#include <cstdio>

#include "debug/commands.h"
#include "debug/debugger.h"
#include "platform/keys.h"
#include "shell/typed_keys.h"

namespace {

constexpr uint32_t kPageUp = 0x21, kPageDown = 0x22, kBracketOpen = 0xDB, kBracketClose = 0xDD, kSlash = 0xBF;
constexpr int kRows = 16;

// View 0 is the bus; view n the face's region n - 1.
size_t view = 0;
uint32_t cursor = 0xC000;
int pendingNibble = -1;  // the high digit typed of a byte, -1: none
enum class Typing : uint8_t { None, Jump, Search } typing = Typing::None;
std::string typed, note;

uint32_t ViewSize(const std::vector<MemoryRegion>& regions) {
  return view == 0 ? 0x10000u : static_cast<uint32_t>(regions[view - 1].size);
}
// The bus address of an offset in the view; above 0xFFFF for a block the
// processor does not see at its address now.
uint32_t ViewAddress(const std::vector<MemoryRegion>& regions, uint32_t offset) {
  return view == 0 ? offset : regions[view - 1].address + offset;
}
uint8_t ViewByte(const MachineFace& face, const std::vector<MemoryRegion>& regions, uint32_t offset) {
  return view == 0 ? face.peek(static_cast<uint16_t>(offset)) : regions[view - 1].bytes[offset];
}

// A typed byte: on the bus or a block mapped there, written as the program
// would; ROM and blocks out of the processor's sight only shown.
void WriteByte(const MachineFace& face, const std::vector<MemoryRegion>& regions, uint8_t value) {
  const uint32_t address = ViewAddress(regions, cursor);
  if (view != 0 && (regions[view - 1].kind == MemoryKind::Rom || address > 0xFFFF)) {
    note = "this block is only shown: write it on the bus";
    return;
  }
  face.poke(static_cast<uint16_t>(address), value);
}

void FinishTyping(const MachineFace& face, const std::vector<MemoryRegion>& regions) {
  const uint32_t size = ViewSize(regions);
  note.clear();
  if (typing == Typing::Jump) {
    // An address as the commands read it: a number, a label, label+offset, BANK:ADDR.
    CommandContext context;
    context.symbols = &DebuggerSymbols();
    context.face = &face;
    Command command;
    bool empty = false;
    std::string word, reason;
    if (!ParseCommandLine("x " + typed, context, &command, &empty, &word, &reason) || empty) {
      note = reason + " \"" + word + "\"";
    } else {
      const uint32_t address = command.address.address;
      const uint32_t base = ViewAddress(regions, 0);
      if (view == 0) cursor = address;
      else if (address >= base && address < base + size) cursor = address - base;
      else note = "not in this block";
    }
  } else if (typing == Typing::Search) {
    std::vector<uint8_t> pattern;
    if (!ParseHexBytes(typed, &pattern) || pattern.empty()) {
      note = "type hex bytes, as 3E 20";
    } else {
      const int64_t found = SearchBytes([&](uint32_t at) { return ViewByte(face, regions, at); }, size,
                                        (cursor + 1) % size, pattern);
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

void ResetMemoryPage() {
  view = 0;
  cursor = 0xC000;
  pendingNibble = -1;
  typing = Typing::None;
  note.clear();
}

void DrawMemoryPage(const MachineFace& face) {
  const std::vector<MemoryRegion> regions = face.memoryRegions();
  if (view > regions.size()) view = 0;
  const uint32_t size = ViewSize(regions);
  if (cursor >= size) cursor = 0;
  ImGui::Text("%s", view == 0 ? "Bus (as the processor sees it)" : regions[view - 1].name);
  const uint32_t top = (cursor / 8 >= kRows / 2 ? cursor / 8 - kRows / 2 : 0) * 8;
  for (int row = 0; row < kRows; ++row) {
    const uint32_t offset = top + static_cast<uint32_t>(row) * 8;
    if (offset >= size) break;
    const uint32_t address = ViewAddress(regions, offset);
    if (address > 0xFFFF) ImGui::Text("%05X:", address);
    else ImGui::Text("%04X:", address);
    std::string ascii;
    for (uint32_t i = 0; i < 8 && offset + i < size; ++i) {
      const uint8_t byte = ViewByte(face, regions, offset + i);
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
  const uint32_t at = ViewAddress(regions, cursor);
  const Symbol* label = at <= 0xFFFF ? DebuggerSymbols().At(face.bankAt(static_cast<uint16_t>(at)), static_cast<uint16_t>(at))
                                     : nullptr;
  ImGui::Text("cursor %04X %s", at, label ? label->name.c_str() : "");
  if (typing != Typing::None)
    ImGui::TextColored(ImVec4(1.0f, 0.85f, 0.3f, 1.0f), "%s %s_", typing == Typing::Jump ? "go to:" : "find:",
                       typed.c_str());
  else if (!note.empty())
    ImGui::TextColored(ImVec4(1.0f, 0.5f, 0.4f, 1.0f), "%s", note.c_str());
  ImGui::TextDisabled("arrows PgUp PgDn move  0-F write");
  ImGui::TextDisabled("G go to  / find  [ ] block  M back");
}

bool MemoryPageKey(const MachineFace& face, uint32_t key) {
  const std::vector<MemoryRegion> regions = face.memoryRegions();
  if (view > regions.size()) view = 0;
  const uint32_t size = ViewSize(regions);
  if (typing != Typing::None) {
    if (key == VkReturn) FinishTyping(face, regions);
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
    cursor = static_cast<uint32_t>(((static_cast<int64_t>(cursor) + by) % size + size) % size);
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
      view = (view + (key == kBracketOpen ? regions.size() : 1)) % (regions.size() + 1);
      cursor = 0;
      pendingNibble = -1;
      note.clear();
      return true;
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
    WriteByte(face, regions, static_cast<uint8_t>(pendingNibble << 4 | digit));
    pendingNibble = -1;
    move(1);
  }
  return true;
}
