#include "debug/commands.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>

namespace {

// A failure to read: the word and why.
struct Fault {
  std::string word, reason;
};

bool IsHexWord(const std::string& text) {
  if (text.empty() || text.size() > 8) return false;
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

bool IsWordChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '.' || c == '\'' || c == '@' ||
         c == ':';
}

// A number as written: "$C100", "0xC100", "C100".
bool ReadNumber(const std::string& word, uint32_t* value) {
  std::string digits = word;
  if (!digits.empty() && digits[0] == '$') digits = digits.substr(1);
  else if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits = digits.substr(2);
  if (!IsHexWord(digits)) return false;
  *value = static_cast<uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
  return true;
}

bool LooksLikeLabel(const std::string& word) {
  return !word.empty() && (std::isalpha(static_cast<unsigned char>(word[0])) || word[0] == '_' || word[0] == '.');
}

// One address word: NUMBER, LABEL, LABEL+N, LABEL-N, BANK:ADDR.
bool ReadAddress(const std::string& word, const CommandContext& context, AddressSpec* spec, Fault* fault) {
  if (word.empty()) {
    *fault = {word, "an address is wanted"};
    return false;
  }
  if (const size_t colon = word.find(':'); colon != std::string::npos) {
    uint32_t bank = 0, address = 0;
    if (!ReadNumber(word.substr(0, colon), &bank) || !ReadNumber(word.substr(colon + 1), &address) ||
        address > 0xFFFF) {
      *fault = {word, "cannot read the address"};
      return false;
    }
    spec->bank = static_cast<int32_t>(bank);
    spec->address = static_cast<uint16_t>(address);
    return true;
  }
  // A label first (labels such as "Add" read as numbers too), then a number.
  if (context.symbols)
    if (const Symbol* symbol = context.symbols->Find(word)) {
      spec->bank = static_cast<int32_t>(symbol->bank);
      spec->address = symbol->address;
      return true;
    }
  if (const size_t sign = word.find_first_of("+-", 1); sign != std::string::npos) {
    uint32_t offset = 0;
    if (!ReadNumber(word.substr(sign + 1), &offset)) {
      *fault = {word, "cannot read the offset"};
      return false;
    }
    if (!ReadAddress(word.substr(0, sign), context, spec, fault)) return false;
    const int32_t moved = word[sign] == '+' ? spec->address + static_cast<int32_t>(offset)
                                            : spec->address - static_cast<int32_t>(offset);
    spec->address = static_cast<uint16_t>(moved);
    return true;
  }
  uint32_t value = 0;
  if (ReadNumber(word, &value) && value <= 0xFFFF) {
    spec->address = static_cast<uint16_t>(value);
    return true;
  }
  *fault = {word, LooksLikeLabel(word) ? "unknown label" : "cannot read the address"};
  return false;
}

bool FindRegister(const std::string& word, const CommandContext& context, size_t* index) {
  if (!context.face) return false;
  const size_t count = context.face->registerCount();
  for (size_t i = 0; i < count; ++i)
    if (strcasecmp(context.face->registerName(i, nullptr), word.c_str()) == 0) {
      *index = i;
      return true;
    }
  return false;
}

// The words and operators of an expression or a condition.
std::vector<std::string> Tokens(const std::string& text) {
  std::vector<std::string> tokens;
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (IsWordChar(c)) {
      size_t end = i;
      while (end < text.size() && IsWordChar(text[end])) ++end;
      tokens.push_back(text.substr(i, end - i));
      i = end;
    } else if (const std::string two = text.substr(i, 2);
               two == "==" || two == "!=" || two == "<=" || two == ">=" || two == "&&") {
      tokens.push_back(text.substr(i, 2));
      i += 2;
    } else {
      tokens.push_back(std::string(1, c));
      ++i;
    }
  }
  return tokens;
}

struct TokenStream {
  std::vector<std::string> tokens;
  size_t at = 0;
  bool Done() const { return at >= tokens.size(); }
  const std::string& Peek() const {
    static const std::string kNone;
    return Done() ? kNone : tokens[at];
  }
  std::string Take() { return Done() ? std::string() : tokens[at++]; }
};

bool ReadTerm(TokenStream& in, const CommandContext& context, Term* term, Fault* fault) {
  std::string word = in.Take();
  if (word == "[") {
    // An address inside the brackets, offsets and all.
    std::string inside;
    while (!in.Done() && in.Peek() != "]") inside += in.Take();
    if (in.Take() != "]") {
      *fault = {"[" + inside, "a ] is missing"};
      return false;
    }
    term->kind = Term::Kind::Memory;
    return ReadAddress(inside, context, &term->at, fault);
  }
  if (word.empty()) {
    *fault = {word, "a value is missing"};
    return false;
  }
  if (FindRegister(word, context, &term->reg)) {
    term->kind = Term::Kind::Register;
    return true;
  }
  AddressSpec spec;
  if (!ReadAddress(word, context, &spec, fault)) {
    uint32_t value = 0;
    if (!ReadNumber(word, &value)) return false;
    fault->reason.clear();
    term->value = value;
    return true;
  }
  term->value = spec.address;
  return true;
}

bool ReadExpression(TokenStream& in, const CommandContext& context, Expression* expression, Fault* fault) {
  bool negative = false;
  for (;;) {
    Term term;
    term.negative = negative;
    if (!ReadTerm(in, context, &term, fault)) return false;
    expression->push_back(term);
    if (in.Peek() != "+" && in.Peek() != "-") return true;
    negative = in.Take() == "-";
  }
}

bool ReadCondition(TokenStream& in, const CommandContext& context, Condition* condition, Fault* fault) {
  static const struct {
    const char* text;
    Compare op;
  } kOps[] = {{"==", Compare::Equal}, {"!=", Compare::NotEqual},       {"<=", Compare::LessOrEqual},
              {">=", Compare::GreaterOrEqual}, {"<", Compare::Less}, {">", Compare::Greater}};
  for (;;) {
    Comparison comparison;
    if (!ReadExpression(in, context, &comparison.left, fault)) return false;
    const std::string op = in.Take();
    bool known = false;
    for (const auto& entry : kOps)
      if (op == entry.text) comparison.op = entry.op, known = true;
    if (!known) {
      *fault = {op, "a comparison (== != < <= > >=) is wanted"};
      return false;
    }
    if (!ReadExpression(in, context, &comparison.right, fault)) return false;
    condition->push_back(comparison);
    if (in.Done()) return true;
    const std::string joiner = in.Take();
    if (joiner != "&&") {
      *fault = {joiner, "&& or the end of the line is wanted"};
      return false;
    }
  }
}

// The words of a line, split at blanks.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  for (char c : line) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!word.empty()) words.push_back(word), word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// The text after the first `skip` words of a line.
std::string After(const std::string& line, size_t skip) {
  size_t i = 0;
  for (size_t n = 0; n < skip; ++n) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
  }
  return line.substr(i);
}

bool ReadCount(const std::string& word, uint32_t* count, Fault* fault) {
  if (!ReadNumber(word, count) || *count == 0) {
    *fault = {word, "cannot read the count"};
    return false;
  }
  return true;
}

bool ParseWords(const std::string& line, const CommandContext& context, Command* command, Fault* fault) {
  const std::vector<std::string> words = Words(line);
  const std::string& name = words[0];
  auto noMore = [&](size_t used) {
    if (words.size() <= used) return true;
    *fault = {words[used], "unexpected word"};
    return false;
  };
  // "if COND" after `used` words, or nothing.
  auto condition = [&](size_t used) {
    if (words.size() <= used) return true;
    if (words[used] != "if") {
      *fault = {words[used], "unexpected word"};
      return false;
    }
    TokenStream in{Tokens(After(line, used + 1))};
    if (in.Done()) {
      *fault = {"if", "a condition is missing"};
      return false;
    }
    return ReadCondition(in, context, &command->condition, fault);
  };
  static const struct {
    const char* name;
    CommandKind kind;
  } kPlain[] = {{"continue", CommandKind::Continue}, {"next", CommandKind::Next}, {"finish", CommandKind::Finish},
                {"frame", CommandKind::Frame},       {"regs", CommandKind::Regs}, {"quit", CommandKind::Quit}};
  for (const auto& entry : kPlain)
    if (name == entry.name) {
      command->kind = entry.kind;
      return noMore(1);
    }
  if (name == "break") {
    command->kind = CommandKind::Break;
    if (words.size() < 2) {
      *fault = {name, "an address is missing"};
      return false;
    }
    return ReadAddress(words[1], context, &command->address, fault) && condition(2);
  }
  if (name == "watch") {
    command->kind = CommandKind::Watch;
    size_t at = 1;
    if (words.size() > 1 && (words[1] == "read" || words[1] == "write")) {
      command->watchKinds = words[1] == "read" ? kWatchRead : kWatchWrite;
      at = 2;
    }
    if (words.size() > at && (words[at] == "port" || words[at] == "vram")) {
      // Ports and video RAM addresses are plain numbers: no labels name them.
      const bool port = words[at] == "port";
      command->space = port ? WatchSpace::Port : WatchSpace::Video;
      if (context.face == &FaceFor(Console::GameBoy)) {
        *fault = {words[at], port ? "the Game Boy has no I/O ports to watch"
                                  : "the Game Boy's video RAM is on the bus: watch 8000-9FFF"};
        return false;
      }
      const char* what = port ? "the port" : "the video RAM address";
      if (words.size() <= at + 1) {
        *fault = {words[at], std::string(what) + " is missing"};
        return false;
      }
      const uint32_t most = port ? 0xFF : 0x3FFF;
      const std::string& range = words[at + 1];
      const size_t dash = range.find('-', 1);
      uint32_t first = 0, last = 0;
      if (!ReadNumber(range.substr(0, dash), &first) ||
          (dash != std::string::npos && !ReadNumber(range.substr(dash + 1), &last))) {
        *fault = {range, std::string("cannot read ") + what};
        return false;
      }
      if (dash == std::string::npos) last = first;
      if (first > most || last > most || last < first) {
        *fault = {range, std::string("cannot read ") + what};
        return false;
      }
      command->address.address = static_cast<uint16_t>(first);
      command->last = static_cast<uint16_t>(last);
      return condition(at + 2);
    }
    if (words.size() <= at) {
      *fault = {words.back(), "an address is missing"};
      return false;
    }
    const std::string& range = words[at];
    // FIRST-LAST where both read as addresses and LAST is not below FIRST;
    // otherwise one address (perhaps a label minus an offset).
    AddressSpec last;
    Fault ignored;
    if (const size_t dash = range.rfind('-'); dash != std::string::npos && dash > 0 &&
                                               ReadAddress(range.substr(0, dash), context, &command->address, &ignored) &&
                                               ReadAddress(range.substr(dash + 1), context, &last, &ignored) &&
                                               last.address >= command->address.address) {
      command->last = last.address;
    } else {
      if (!ReadAddress(range, context, &command->address, fault)) return false;
      command->last = command->address.address;
    }
    return condition(at + 1);
  }
  if (name == "delete") {
    command->kind = CommandKind::Delete;
    if (words.size() < 2) {
      *fault = {name, "a number is missing"};
      return false;
    }
    return ReadCount(words[1], &command->count, fault) && noMore(2);
  }
  if (name == "step") {
    command->kind = CommandKind::Step;
    if (words.size() > 1 && !ReadCount(words[1], &command->count, fault)) return false;
    return noMore(2);
  }
  if (name == "x") {
    command->kind = CommandKind::Examine;
    if (words.size() < 2) {
      *fault = {name, "an address is missing"};
      return false;
    }
    if (!ReadAddress(words[1], context, &command->address, fault)) return false;
    command->count = 1;
    if (words.size() > 2 && !ReadCount(words[2], &command->count, fault)) return false;
    return noMore(3);
  }
  if (name == "print") {
    command->kind = CommandKind::Print;
    TokenStream in{Tokens(After(line, 1))};
    if (in.Done()) {
      *fault = {name, "a value is missing"};
      return false;
    }
    if (!ReadExpression(in, context, &command->value, fault)) return false;
    if (!in.Done()) {
      *fault = {in.Peek(), "unexpected word"};
      return false;
    }
    return true;
  }
  if (name == "set") {
    const std::string rest = After(line, 1);
    const size_t equals = rest.find('=');
    if (equals == std::string::npos) {
      *fault = {words.size() > 1 ? words[1] : name, "set wants REG=VALUE or [ADDR]=VALUE"};
      return false;
    }
    TokenStream target{Tokens(rest.substr(0, equals))};
    TokenStream value{Tokens(rest.substr(equals + 1))};
    if (target.Peek() == "[") {
      command->kind = CommandKind::SetMemory;
      Term term;
      if (!ReadTerm(target, context, &term, fault)) return false;
      command->address = term.at;
    } else {
      command->kind = CommandKind::SetRegister;
      const std::string reg = target.Take();
      if (!FindRegister(reg, context, &command->reg)) {
        *fault = {reg, "unknown register"};
        return false;
      }
    }
    if (!target.Done()) {
      *fault = {target.Peek(), "unexpected word"};
      return false;
    }
    if (value.Done()) {
      *fault = {"=", "a value is missing"};
      return false;
    }
    if (!ReadExpression(value, context, &command->value, fault)) return false;
    if (!value.Done()) {
      *fault = {value.Peek(), "unexpected word"};
      return false;
    }
    return true;
  }
  *fault = {name, "unknown command"};
  return false;
}

}  // namespace

bool ParseCommandLine(const std::string& line, const CommandContext& context, Command* command, bool* empty,
                      std::string* word, std::string* reason) {
  const std::string text = line.substr(0, line.find('#'));
  *empty = Words(text).empty();
  if (*empty) return true;
  *command = Command{};
  Fault fault;
  if (ParseWords(text, context, command, &fault)) return true;
  *word = fault.word;
  *reason = fault.reason.empty() ? "cannot read" : fault.reason;
  return false;
}

bool ParseScript(const std::string& text, const CommandContext& context, std::vector<Command>* commands,
                 std::string* error) {
  size_t start = 0;
  for (int number = 1; start < text.size() || start == 0; ++number) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Command command;
    bool empty = false;
    std::string word, reason;
    if (!ParseCommandLine(line, context, &command, &empty, &word, &reason)) {
      *error = "line " + std::to_string(number) + ": " + reason + " \"" + word + "\"";
      return false;
    }
    if (!empty) {
      command.line = number;
      commands->push_back(command);
    }
    start = end + 1;
    if (end == text.size()) break;
  }
  return true;
}
