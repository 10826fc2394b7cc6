// Arbitrary debugger scripts through the command reader, with labels of a
// symbol file and the Game Boy's and the Z80's register names: it never
// crashes, a refused script always names its line and word, and every
// command it gives comes from a line of the script.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/machine_face.h"
#include "debug/commands.h"
#include "debug/symbols.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  SymbolTable symbols;
  SymbolReader reader;
  Symbol symbol;
  // The same bytes read as a symbol file of each kind first.
  for (SymbolFormat format : {SymbolFormat::Sym, SymbolFormat::Noi, SymbolFormat::Map}) {
    reader = SymbolReader{};
    reader.format = format;
    size_t start = 0;
    while (start <= text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      if (reader.ReadLine(text.substr(start, end - start), &symbol)) symbols.symbols.push_back(symbol);
      start = end + 1;
    }
  }
  symbols.symbols.push_back(Symbol{0, 0x150, "Main"});
  for (Console console : {Console::GameBoy, Console::GameGear}) {
    CommandContext context{&symbols, &FaceFor(console)};
    std::vector<Command> commands;
    std::string error;
    const bool ok = ParseScript(text, context, &commands, &error);
    if (!ok && error.rfind("line ", 0) != 0) std::abort();  // a refusal names its line
    int lastLine = 0;
    for (const Command& command : commands) {
      if (command.line <= lastLine) std::abort();  // one command a line, in order
      lastLine = command.line;
      if (command.kind == CommandKind::Watch && command.last < command.address.address) std::abort();
    }
  }
  return 0;
}
