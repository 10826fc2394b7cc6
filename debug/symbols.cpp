#include "debug/symbols.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <fstream>

namespace {

bool IsHex(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// Whitespace-separated words of a line, a ';' comment left out.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  for (char c : line) {
    if (c == ';') break;
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!word.empty()) words.push_back(word), word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// A linker's own names: area lengths and starts, not places in the code.
bool IsLinkerName(const std::string& name) {
  return name.rfind("l__", 0) == 0 || name.rfind("s__", 0) == 0 || name.rfind(".__", 0) == 0;
}

// A value with the bank above the 16-bit address.
void FromBankedValue(unsigned long value, Symbol* symbol) {
  symbol->bank = static_cast<uint32_t>(value >> 16);
  symbol->address = static_cast<uint16_t>(value);
}

}  // namespace

bool SymbolReader::ReadLine(const std::string& line, Symbol* symbol) {
  const std::vector<std::string> words = Words(line);
  if (words.empty()) return false;
  switch (format) {
    case SymbolFormat::Sym: {
      if (words[0].front() == '[') {
        inOtherSection = words[0] != "[labels]";
        return false;
      }
      if (inOtherSection || words.size() < 2) return false;
      const size_t colon = words[0].find(':');
      if (colon == std::string::npos) return false;
      const std::string bank = words[0].substr(0, colon), address = words[0].substr(colon + 1);
      if (!IsHex(bank) || !IsHex(address) || address.size() > 4 || bank.size() > 4) return false;
      symbol->bank = static_cast<uint32_t>(std::strtoul(bank.c_str(), nullptr, 16));
      symbol->address = static_cast<uint16_t>(std::strtoul(address.c_str(), nullptr, 16));
      symbol->name = words[1];
      return true;
    }
    case SymbolFormat::Noi: {
      if (words.size() < 3 || words[0] != "DEF" || IsLinkerName(words[1])) return false;
      std::string value = words[2];
      if (value.rfind("0x", 0) == 0 || value.rfind("0X", 0) == 0) value = value.substr(2);
      if (!IsHex(value) || value.size() > 8) return false;
      FromBankedValue(std::strtoul(value.c_str(), nullptr, 16), symbol);
      symbol->name = words[1];
      return true;
    }
    case SymbolFormat::Map: {
      // "     00000150  _main       main": an indented value of eight digits.
      if (words.size() < 2 || line.empty() || !std::isspace(static_cast<unsigned char>(line[0]))) return false;
      if (words[0].size() != 8 || !IsHex(words[0])) return false;
      const char first = words[1][0];
      if (!(std::isalpha(static_cast<unsigned char>(first)) || first == '_') || IsLinkerName(words[1])) return false;
      FromBankedValue(std::strtoul(words[0].c_str(), nullptr, 16), symbol);
      symbol->name = words[1];
      return true;
    }
  }
  return false;
}

const Symbol* SymbolTable::Find(const std::string& name) const {
  for (const Symbol& symbol : symbols)
    if (symbol.name == name) return &symbol;
  return nullptr;
}

const Symbol* SymbolTable::At(uint32_t bank, uint16_t address) const {
  for (const Symbol& symbol : symbols)
    if (symbol.address == address && symbol.bank == bank) return &symbol;
  return nullptr;
}

bool SymbolFormatForPath(const std::string& path, SymbolFormat* format) {
  if (path.size() < 4) return false;
  const char* ending = path.c_str() + path.size() - 4;
  if (strcasecmp(ending, ".sym") == 0) *format = SymbolFormat::Sym;
  else if (strcasecmp(ending, ".noi") == 0) *format = SymbolFormat::Noi;
  else if (strcasecmp(ending, ".map") == 0) *format = SymbolFormat::Map;
  else return false;
  return true;
}

bool ReadSymbolFile(const std::string& path, SymbolTable* table) {
  SymbolReader reader;
  if (!SymbolFormatForPath(path, &reader.format)) return false;
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  Symbol symbol;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (reader.ReadLine(line, &symbol)) table->symbols.push_back(symbol);
  }
  return true;
}

void ReadSymbolsBeside(const std::string& romPath, SymbolTable* table) {
  const size_t slash = romPath.rfind('/');
  const size_t dot = romPath.rfind('.');
  const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                               ? romPath.substr(0, dot)
                               : romPath;
  for (const char* ending : {".sym", ".noi", ".map"}) ReadSymbolFile(stem + ending, table);
}
