// Finding the library directory and opening data files in it.
#include "convert/library.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/system.h"

namespace {

constexpr const char* kNotSet = "RTFLIBDIR environment variable not set. See the Install.txt file.";
constexpr const char* kMissing = "Installation files are missing. See the Install.txt file.";

// The directory recorded by the setup program, or "" when the key or the
// value is missing. The text ends after the bytes the store returns, so a
// value written without its terminating NUL reads correctly.
std::string registryLibraryDirectory() {
  platform::RegKey key = nullptr;
  if (platform::regOpenKey("Software\\Tamsel", &key) != platform::kRegOk) return {};
  std::string dir;
  uint32_t size = 0;
  if (platform::regQueryValue(key, "Directory", nullptr, nullptr, &size) == platform::kRegOk &&
      size > 0) {
    std::vector<unsigned char> buf(size);
    if (platform::regQueryValue(key, "Directory", nullptr, buf.data(), &size) == platform::kRegOk) {
      dir.assign(reinterpret_cast<const char*>(buf.data()), size);
      dir.resize(std::strlen(dir.c_str()));
    }
  }
  platform::regCloseKey(key);
  return dir;
}

// fopen that refuses directories, which Linux lets one open for reading.
FILE* openRegularFile(const char* path, const char* mode) {
  FILE* f = std::fopen(path, mode);
  if (f == nullptr) return nullptr;
  struct stat st;
  if (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(f);
    return nullptr;
  }
  return f;
}

}  // namespace

const char* checkLibraryDirectory() {
  std::string dir;
  const char* env = std::getenv("RTFLIBDIR");
  if (env != nullptr && *env != '\0') {
    dir = env;
  } else {
    dir = registryLibraryDirectory();
    // From now on the rest of the run sees the directory in the environment;
    // an empty value leaves RTFLIBDIR unset.
    platform::putEnv("RTFLIBDIR", dir.c_str());
  }
  if (dir.empty()) return kNotSet;
  const std::string palmMap = dir + "/palm-map";
  if (!platform::fileExists(palmMap.c_str())) return kMissing;
  return nullptr;
}

FILE* openLibraryFile(const char* name, const char* mode) {
  if (name == nullptr || mode == nullptr) return nullptr;
  if (FILE* f = openRegularFile(name, mode)) return f;
  // A name with a drive or device part is never looked for elsewhere.
  if (std::strchr(name, ':') != nullptr) return nullptr;
  if (const char* dir = std::getenv("RTFLIBDIR")) {
    const std::string path = std::string(dir) + "/" + name;
    if (FILE* f = openRegularFile(path.c_str(), mode)) return f;
  }
  const std::string local = std::string("./") + name;
  return openRegularFile(local.c_str(), mode);
}
