// The labels of a game's symbol file, as the homebrew tools write them:
// RGBDS and WLA-DX .sym ("BB:AAAA name"; WLA-DX's only under [labels]),
// SDCC / GBDK .noi ("DEF name 0xBBAAAA") and the SDCC linker's .map (a hex
// value of eight digits and the name, under the area listings). Banked
// addresses carry the ROM bank the tools give them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Symbol {
  uint32_t bank = 0;
  uint16_t address = 0;
  std::string name;
};

enum class SymbolFormat : uint8_t { Sym, Noi, Map };

// The reading of one file, a line at a time (a .sym's sections are a state).
struct SymbolReader {
  SymbolFormat format = SymbolFormat::Sym;
  bool inOtherSection = false;  // a WLA-DX section other than [labels]
  // One line; true with *symbol filled when the line names a label.
  bool ReadLine(const std::string& line, Symbol* symbol);
};

struct SymbolTable {
  std::vector<Symbol> symbols;
  // The label of that name; nullptr when there is none.
  const Symbol* Find(const std::string& name) const;
  // The label at an address with that bank mapped; nullptr when none.
  const Symbol* At(uint32_t bank, uint16_t address) const;
};

// The format a file's name ends in (.sym, .noi, .map); false for others.
bool SymbolFormatForPath(const std::string& path, SymbolFormat* format);
// Reads every label of a file into *table; false when it cannot be read.
bool ReadSymbolFile(const std::string& path, SymbolTable* table);
// The symbol files beside a ROM image (its name with .sym, .noi, .map in
// place of its extension), each read that exists.
void ReadSymbolsBeside(const std::string& romPath, SymbolTable* table);
