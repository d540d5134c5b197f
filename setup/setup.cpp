// The setup steps: current directory, PATH line, registry value.
#include "setup/setup.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/registry.h"
#include "platform/system.h"

namespace {

// Set once the PATH line is in C:\AUTOEXEC.BAT, so that a run appends it
// once however many messages the window sees.
bool pathLineAppended = false;

}  // namespace

std::string setupCurrentDirectory() {
  std::error_code ec;
  const std::filesystem::path cwd = std::filesystem::current_path(ec);
  if (ec || cwd.empty()) return kNoCurrentDirectory;
  return cwd.string();
}

bool appendPathLine(const std::string& directory) {
  const std::string path = platform::mapWindowsPath(kAutoexecPath);
  // Drive C always exists on the system this file belongs to; here the
  // directory standing for it may not exist yet.
  std::error_code ec;
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  FILE* f = std::fopen(path.c_str(), "a");
  if (f == nullptr) return false;
  std::fprintf(f, "set PATH=%%PATH%%;%s\n", directory.c_str());
  const bool failed = std::ferror(f) != 0;
  return std::fclose(f) == 0 && !failed;
}

int writeRegistryValue(const char* keyPath, const char* valueName, const char* data) {
  platform::RegKey key = nullptr;
  if (platform::regOpenKey(keyPath, &key) != platform::kRegOk &&
      platform::regCreateKey(keyPath, &key) != platform::kRegOk) {
    return 1;
  }
  if (valueName == nullptr || *valueName == '\0') {
    platform::regCloseKey(key);
    return 1;
  }
  const char* text = data != nullptr ? data : "";
  const long set = platform::regSetValue(key, valueName, platform::kRegSz,
                                         reinterpret_cast<const unsigned char*>(text),
                                         static_cast<uint32_t>(std::strlen(text)));
  platform::regCloseKey(key);
  return set == platform::kRegOk ? 0 : 2;
}

std::string setupResultText(int result, const std::string& directory) {
  if (result == 0) return "Setup Succeeded: " + directory;
  if (result == kNoDirectory) return std::string("Setup Failed: ") + kNoCurrentDirectory + "\n";
  return "Setup Failed: " + std::to_string(result) + "\n";
}

std::string setupOnMessage() {
  std::string directory = setupCurrentDirectory();
  // A failed append (no C:\AUTOEXEC.BAT to open) is tried again with the
  // next message. A PATH entry reading "Can't get cws" would only be noise.
  if (!pathLineAppended && directory != kNoCurrentDirectory && appendPathLine(directory))
    pathLineAppended = true;
  return directory;
}

bool setupPathLineAppended() { return pathLineAppended; }

int recordLibraryDirectory(const std::string& directory) {
  // Recording the stand-in text would replace a good directory from an
  // earlier run with one that does not exist, and report that as success.
  if (directory == kNoCurrentDirectory) return kNoDirectory;
  return writeRegistryValue(kLibraryKey, kLibraryValue, directory.c_str());
}

std::string setupPaintText(const std::string& directory) {
  return setupResultText(recordLibraryDirectory(directory), directory);
}

int runSetupSteps(std::string& text) {
  const std::string directory = setupOnMessage();
  const int result = recordLibraryDirectory(directory);
  text = setupResultText(result, directory);
  return result;
}
