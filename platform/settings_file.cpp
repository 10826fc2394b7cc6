// The settings file in the registry key's place. Value names compare without
// regard to case, as the registry's do. String values escape backslash,
// newline and carriage return so that any folder name survives a round trip.
#include "platform/settings_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/folders.h"

namespace {

struct Value {
  std::string name;
  std::string text;
};
// In the file's order, with an index by the name in lower case: a file of
// any length is read and looked up in time linear in its size.
std::vector<Value> values;
std::unordered_map<std::string, size_t> valueIndex;

std::string Folded(const std::string& name) {
  std::string folded = name;
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folded;
}

Value* Find(const std::string& name) {
  auto found = valueIndex.find(Folded(name));
  return found == valueIndex.end() ? nullptr : &values[found->second];
}

void Store(const std::string& name, const std::string& text) {
  auto [at, added] = valueIndex.try_emplace(Folded(name), values.size());
  if (added) values.push_back(Value{name, text});
  else values[at->second].text = text;
}

void ClearValues() {
  values.clear();
  valueIndex.clear();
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
  ClearValues();
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return errno == ENOENT;
  std::string contents;
  char chunk[65536];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) contents.append(chunk, n);
  const bool ok = !std::ferror(file);
  std::fclose(file);
  for (size_t start = 0; start < contents.size();) {
    size_t end = contents.find('\n', start);
    if (end == std::string::npos) end = contents.size();
    std::string_view line(contents.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t equals = line.find('=');
    // Lines without a name (comments, blanks, junk) are skipped.
    if (equals != std::string_view::npos && equals > 0 && line[0] != '#' && line[0] != ';')
      Store(std::string(line.substr(0, equals)), Unescape(std::string(line.substr(equals + 1))));
    start = end + 1;
  }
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

void SettingsFileClear() { ClearValues(); }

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
