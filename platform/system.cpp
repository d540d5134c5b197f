// Replacements for the Windows C runtime calls and path conventions that the
// converters and the setup program use: the home directory that stands for the
// Windows machine, drive-letter paths, the environment, file existence and
// find-first-file.
#include "platform/system.h"

#include <glob.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

bool nonEmpty(const char* s) { return s != nullptr && s[0] != '\0'; }

std::string userHomeDirectory() {
  const char* home = std::getenv("HOME");
  if (nonEmpty(home)) return home;
  // No HOME (a daemon or a stripped environment): ask the password database.
  long bufSize = sysconf(_SC_GETPW_R_SIZE_MAX);
  if (bufSize <= 0) bufSize = 16384;
  std::string buf(static_cast<size_t>(bufSize), '\0');
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
      nonEmpty(found->pw_dir)) {
    return found->pw_dir;
  }
  return ".";
}

}  // namespace

std::string tamselHome() {
  const char* home = std::getenv("TAMSEL_HOME");
  if (nonEmpty(home)) return home;
  // The XDG base directory rules ignore a relative XDG_CONFIG_HOME.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (nonEmpty(config) && config[0] == '/') return std::string(config) + "/tamsel";
  return userHomeDirectory() + "/.config/tamsel";
}

std::string mapWindowsPath(const std::string& path) {
  std::string result;
  size_t rest = 0;
  bool driveLetter = path.size() >= 2 && path[1] == ':' &&
                     ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  if (driveLetter && (path.size() == 2 || path[2] == '\\' || path[2] == '/')) {
    char letter = path[0];
    if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
    result = tamselHome() + "/drive_";
    result += letter;
    rest = 2;
  }
  for (size_t i = rest; i < path.size(); ++i) result += path[i] == '\\' ? '/' : path[i];
  return result;
}

bool putEnv(const char* name, const char* value) {
  if (!nonEmpty(name) || std::strchr(name, '=') != nullptr) return false;
  // "NAME=" with nothing after the sign removes the variable on Windows.
  if (!nonEmpty(value)) return unsetenv(name) == 0;
  return setenv(name, value, 1) == 0;
}

bool fileExists(const char* path) { return nonEmpty(path) && access(path, F_OK) == 0; }

std::string findFirstFile(const char* pattern) {
  if (!nonEmpty(pattern)) return {};
  glob_t matches{};
  std::string first;
  if (glob(pattern, 0, nullptr, &matches) == 0 && matches.gl_pathc > 0) {
    first = matches.gl_pathv[0];
  }
  globfree(&matches);
  return first;
}

}  // namespace platform
