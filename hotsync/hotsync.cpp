// HotSync user discovery, the Install directory and the install flag, over
// the registry store and the users file reader.
#include "hotsync/hotsync.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "platform/registry.h"
#include "platform/system.h"

namespace {

constexpr const char* kBaseKeys[] = {
    "Software\\U.S. Robotics\\Pilot Desktop\\",
    "Software\\Palm Computing\\Pilot Desktop\\",
};

// The HotSync directory as a local path without trailing separators, so
// that "/name" can be appended.
std::string localDirectory(const char* hotSyncDir) {
  std::string dir = platform::mapWindowsPath(hotSyncDir);
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

// A user's directory name must name a directory inside the HotSync
// directory: a damaged or crafted users file must not steer the book
// elsewhere.
bool isPlainComponent(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos;
}

}  // namespace

int readRegistryString(const char* keyPath, const char* valueName, char* buffer,
                       std::size_t capacity) {
  if (buffer != nullptr && capacity > 0) buffer[0] = '\0';
  if (keyPath == nullptr || valueName == nullptr || valueName[0] == '\0') return 1;
  platform::RegKey key = nullptr;
  if (platform::regOpenKey(keyPath, &key) != platform::kRegOk) return 1;
  if (buffer == nullptr || capacity == 0) {
    platform::regCloseKey(key);
    return 2;
  }
  uint32_t type = 0;
  uint32_t size =
      static_cast<uint32_t>(std::min<std::size_t>(capacity, std::numeric_limits<uint32_t>::max()));
  const long result = platform::regQueryValue(key, valueName, &type,
                                              reinterpret_cast<unsigned char*>(buffer), &size);
  platform::regCloseKey(key);
  if (result != platform::kRegOk || type != platform::kRegSz) {
    buffer[0] = '\0';
    return 2;
  }
  // The stored size counts the terminator; terminate anyway so the text can
  // never run past the buffer.
  buffer[std::min<std::size_t>(size, capacity - 1)] = '\0';
  return 0;
}

int writeRegistryDword(const char* keyPath, const char* valueName, uint32_t value) {
  if (keyPath == nullptr || valueName == nullptr || valueName[0] == '\0') return 1;
  platform::RegKey key = nullptr;
  if (platform::regOpenKey(keyPath, &key) != platform::kRegOk) return 1;
  // REG_DWORD data is the number in little-endian byte order.
  const unsigned char data[4] = {
      static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
      static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
  const long result = platform::regSetValue(key, valueName, platform::kRegDword, data, 4);
  platform::regCloseKey(key);
  return result == platform::kRegOk ? 0 : 2;
}

HotSyncUsers::HotSyncUsers() {
  std::string base = kBaseKeys[0];
  std::string preferences = base + "Preferences";
  if (readRegistryString(preferences.c_str(), "LastUserName", lastUserName_,
                         sizeof lastUserName_) != 0) {
    std::printf("Key failed: %s\\%s\n", preferences.c_str(), "LastUserName");
    std::fflush(stdout);
    base = kBaseKeys[1];
    preferences = base + "Preferences";
    if (readRegistryString(preferences.c_str(), "LastUserName", lastUserName_,
                           sizeof lastUserName_) != 0) {
      return;
    }
  }
  // An empty "Path" would put the users file and the Install directories at
  // the root of the file system; it counts as missing.
  if (readRegistryString((base + "Core").c_str(), "Path", hotSyncDir_, sizeof hotSyncDir_) != 0 ||
      hotSyncDir_[0] == '\0') {
    hotSyncDir_[0] = '\0';
    return;
  }
  managerKey_ = base + "HotSync Manager";

  const std::string dir = localDirectory(hotSyncDir_);
  HotSyncUsersFile file;
  if (!readHotSyncUsersFile((dir + "/users.dat").c_str(), lastUserName_, &file)) return;
  users_ = std::move(file.users);
  current_ = file.current;
  if (!users_.empty() && isPlainComponent(users_[current_].directory)) {
    installPath_ = dir + "/" + users_[current_].directory + "/Install/";
  }
}

HotSyncUsers::~HotSyncUsers() { users_.clear(); }

uint32_t HotSyncUsers::currentUserId() const { return users_.empty() ? 0 : users_[current_].id; }

const char* HotSyncUsers::currentUserName() const {
  return users_.empty() ? nullptr : users_[current_].name.c_str();
}

const char* HotSyncUsers::currentUserDirectory() const {
  return users_.empty() ? nullptr : users_[current_].directory.c_str();
}

const char* HotSyncUsers::installDirectory() const {
  return installPath_.empty() ? nullptr : installPath_.c_str();
}

int HotSyncUsers::setInstallFlag() {
  if (users_.empty()) return 1;
  const std::string name = "Install" + std::to_string(currentUserId());
  return writeRegistryDword(managerKey_.c_str(), name.c_str(), 1);
}

void HotSyncUsers::markInstall() {
  // Without an Install directory the book went beside its input, so there
  // is nothing for the HotSync Manager to pick up.
  if (currentUserId() == 0 || installDirectory() == nullptr) return;
  setInstallFlag();
}

HotSyncUsers& hotSyncUsers() {
  static HotSyncUsers instance;
  return instance;
}

const char* hotSyncLastUserName() { return hotSyncUsers().currentUserName(); }

const char* hotSyncInstallDirectory() { return hotSyncUsers().installDirectory(); }

void hotSyncMarkInstall() { hotSyncUsers().markInstall(); }
