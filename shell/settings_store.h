// The settings store: the Settings record and the key bindings' key fields
// kept in the settings file under the registry's value names, plus the last
// folder ("CurrentDir").
#pragma once

#include <string>
#include <vector>

#include "host/app_state.h"

struct Options;

// Defaults first, then every value the settings file holds. A missing file
// or value leaves the default; an unreadable file is reported on stderr.
void LoadSettings();
// Writes the bindings and the five switches, then the file.
void SaveSettings();

// The command line's settings switches, laid over the stored settings for
// this run only: while a switch still holds its forced value, SaveSettings
// keeps the stored value in the file.
void ApplySettingsOverrides(const Options& options);
void ClearSettingsOverrides();

// Clears characters from the end until the last one is "/" or only the
// first character is left.
std::string CutBackToFolder(const std::string& path);
// "CurrentDir" cut back to its folder, or "/" when none is stored.
std::string LoadCurrentDir();
// Writes "CurrentDir" and the file.
void StoreCurrentDir(const std::string& path);

// The desktop window's values in the same file: its size and place
// ("WindowX", "WindowY", "WindowWidth", "WindowHeight"; false when not
// stored) and File > Recent ("Recent0" up to the count).
struct WindowPlacement;
bool LoadWindowPlacement(WindowPlacement* placement);
void StoreWindowPlacement(const WindowPlacement& placement);
std::vector<std::string> LoadRecentFileList(int count);
// Writes the list and the file; entries past its end are cleared.
void StoreRecentFileList(const std::vector<std::string>& list, int count);
