// The settings file that takes the registry key's place:
// $XDG_CONFIG_HOME/tavrix/settings.ini with one "Name=value" line per value.
// DWORD values are stored as decimal numbers, strings as they are except
// that a backslash, newline or carriage return is written as "\\", "\n" or
// "\r" (any other backslash is read as itself). Names compare without
// regard to case, as the registry's do.
#pragma once

#include <cstdint>
#include <string>

// Reads the file (a missing file is an empty key). Returns false on an
// unreadable file.
bool SettingsFileLoad(const std::string& path);
// Writes the file atomically (temporary file renamed over the old one).
bool SettingsFileSave(const std::string& path);
void SettingsFileClear();

bool ReadDwordValue(const std::string& name, uint32_t* value);
bool ReadStringValue(const std::string& name, std::string* value);
void WriteDwordValue(const std::string& name, uint32_t value);
void WriteStringValue(const std::string& name, const std::string& value);
