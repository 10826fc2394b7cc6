// The settings file in the registry key's place. Value names compare without
// regard to case, as the registry's do. String values escape backslash,
// newline and carriage return so that any folder name survives a round trip.
#include "platform/settings_file.h"

#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/folders.h"

namespace {

struct Value {
  std::string name;
  std::string text;
};
std::vector<Value> values;

Value* Find(const std::string& name) {
  for (Value& value : values)
    if (strcasecmp(value.name.c_str(), name.c_str()) == 0) return &value;
  return nullptr;
}

void Store(const std::string& name, const std::string& text) {
  if (Value* value = Find(name)) {
    value->text = text;
  } else {
    values.push_back(Value{name, text});
  }
}

std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    // Only the three escapes the writer makes; any other backslash is kept,
    // as a hand-written value means it.
    char next = text[i + 1];
    if (next == '\\' || next == 'n' || next == 'r') {
      out += next == 'n' ? '\n' : next == 'r' ? '\r' : '\\';
      i++;
    } else {
      out += '\\';
    }
  }
  return out;
}

}  // namespace

bool SettingsFileLoad(const std::string& path) {
  values.clear();
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return errno == ENOENT;
  std::string line;
  bool ok = true;
  for (;;) {
    int c = std::fgetc(file);
    if (c == EOF || c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      size_t equals = line.find('=');
      // Lines without a name (comments, blanks, junk) are skipped.
      if (equals != std::string::npos && equals > 0 && line[0] != '#' && line[0] != ';')
        Store(line.substr(0, equals), Unescape(line.substr(equals + 1)));
      line.clear();
      if (c == EOF) break;
    } else {
      line += static_cast<char>(c);
    }
  }
  if (std::ferror(file)) ok = false;
  std::fclose(file);
  return ok;
}

bool SettingsFileSave(const std::string& path) {
  std::filesystem::path target(path);
  if (target.has_parent_path() && !MakeFolders(target.parent_path().string() + "/")) return false;
  std::string temporary = path + ".tmp" + std::to_string(getpid());
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) return false;
  for (const Value& value : values) {
    // Written by length: a value may hold any byte, NUL included.
    std::string line = value.name + "=" + Escape(value.text) + "\n";
    std::fwrite(line.data(), 1, line.size(), file);
  }
  bool ok = std::fflush(file) == 0 && !std::ferror(file) && fsync(fileno(file)) == 0;
  ok = std::fclose(file) == 0 && ok;
  if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(temporary.c_str());
  return ok;
}

void SettingsFileClear() { values.clear(); }

bool ReadDwordValue(const std::string& name, uint32_t* value) {
  const Value* found = Find(name);
  if (!found || found->text.empty() || found->text.size() > 10) return false;
  uint64_t number = 0;
  for (char c : found->text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + static_cast<uint64_t>(c - '0');
  }
  if (number > 0xFFFFFFFFu) return false;
  *value = static_cast<uint32_t>(number);
  return true;
}

bool ReadStringValue(const std::string& name, std::string* value) {
  const Value* found = Find(name);
  if (!found) return false;
  *value = found->text;
  return true;
}

void WriteDwordValue(const std::string& name, uint32_t value) { Store(name, std::to_string(value)); }

void WriteStringValue(const std::string& name, const std::string& value) { Store(name, value); }
