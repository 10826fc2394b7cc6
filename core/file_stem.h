// File names: save-file stems made from game titles, and extensions.
#pragma once

#include <string>

// A UTF-8 name made safe as a file stem in the save folder: "/" and control
// characters (C0, DEL and the C1 range U+0080-U+009F) each become one "_".
std::string SanitizeFileStem(const std::string& name);

// Whether `name` ends in `suffix`, upper and lower case alike (".GB" and
// ".gb" are the same extension).
bool EndsWithIgnoringCase(const std::string& name, const char* suffix);
