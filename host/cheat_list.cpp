#include "host/cheat_list.h"

#include "host/app_state.h"
#include "host/notices.h"
#include "host/save_files.h"

std::vector<CheatEntry> gameCheats;
std::vector<std::string> commandLineCheats;

namespace {

constexpr size_t kLargestCheatFile = 1 << 20;

std::string listStem;
Console listConsole = Console::GameBoy;
std::vector<std::string> unreadLines;  // kept as they were

}  // namespace

std::string CheatListPath(const std::string& stem) { return saveFolder + stem + ".cht"; }

void LoadCheatList(const std::string& stem, Console console) {
  listStem = stem;
  listConsole = console;
  gameCheats.clear();
  unreadLines.clear();
  std::vector<uint8_t> bytes;
  if (!ReadFileStart(CheatListPath(stem), kLargestCheatFile, &bytes)) return;
  const std::string text(bytes.begin(), bytes.end());
  size_t start = 0;
  int number = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    number++;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    CheatEntry entry;
    std::string reason;
    if (ParseCheatEntryLine(console, line, &entry, &reason)) {
      gameCheats.push_back(entry);
    } else {
      ReportFailure(CheatListPath(stem) + " line " + std::to_string(number) + ": " + reason);
      unreadLines.push_back(line);
    }
  }
}

bool SaveCheatList() {
  if (listStem.empty()) return false;
  std::string text;
  for (const CheatEntry& entry : gameCheats) text += CheatEntryLine(entry) + "\n";
  for (const std::string& line : unreadLines) text += line + "\n";
  return WriteSaveFile(CheatListPath(listStem), reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

bool PutCheat(const CheatEntry& entry, size_t index, std::string* reason) {
  std::vector<CheatPatch> patches;
  if (!DecodeCheatCode(listConsole, entry.code, &patches, reason)) return false;
  CheatEntry kept = entry;
  // Tabs and line ends would split the line of the file.
  for (char& c : kept.name)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  if (index < gameCheats.size()) gameCheats[index] = kept;
  else gameCheats.push_back(kept);
  return true;
}

void DeleteCheat(size_t index) {
  if (index < gameCheats.size()) gameCheats.erase(gameCheats.begin() + static_cast<std::ptrdiff_t>(index));
}

void ApplyCheats(const MachineFace& face) {
  std::vector<CheatPatch> patches;
  for (const CheatEntry& entry : gameCheats)
    if (entry.enabled) DecodeCheatCode(listConsole, entry.code, &patches, nullptr);
  for (const std::string& code : commandLineCheats) DecodeCheatCode(listConsole, code, &patches, nullptr);
  face.setCheats(patches.data(), patches.size());
}

Console CheatConsole() { return listConsole; }
