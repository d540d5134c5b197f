// Small replacements for the Windows C runtime and path conventions.
#ifndef TAMSEL_PLATFORM_SYSTEM_H_
#define TAMSEL_PLATFORM_SYSTEM_H_

#include <string>

namespace platform {

// The directory that stands for the Windows machine: $TAMSEL_HOME, or
// ${XDG_CONFIG_HOME:-$HOME/.config}/tamsel when unset. Never empty.
std::string tamselHome();

// A Windows absolute path "X:\a\b" names $TAMSEL_HOME/drive_x/a/b (the drive
// letter in lower case; "X:" alone names the drive's directory); any other
// path is returned with its backslashes turned into slashes.
std::string mapWindowsPath(const std::string& path);

// setenv(name, value, 1); an empty or null value removes the variable, as
// "NAME=" does on Windows. False when it fails or `name` is empty or holds '='.
bool putEnv(const char* name, const char* value);

// access(path, F_OK) == 0: the path exists (file or directory).
bool fileExists(const char* path);

// The first path matching a glob pattern, in name order, or the empty string.
std::string findFirstFile(const char* pattern);

}  // namespace platform

#endif  // TAMSEL_PLATFORM_SYSTEM_H_
