// HotSync installation: finds the Palm desktop software's settings and its
// last HotSync user, names that user's Install directory and sets the user's
// install flag so that the HotSync Manager transfers a book at the next
// synchronisation.
//
// The settings live in the current user's registry under one of two base
// keys, tried in this order: "Software\U.S. Robotics\Pilot Desktop", then
// "Software\Palm Computing\Pilot Desktop". Below the chosen one are
// "Preferences"/"LastUserName" (the last user's name), "Core"/"Path" (the
// HotSync directory, which holds "users.dat" and one directory per user) and
// the key "HotSync Manager" (where the install flags go). The HotSync
// directory may be a Windows path ("D:\Palm"); it is mapped to a local path
// through platform::mapWindowsPath.
#ifndef TAMSEL_HOTSYNC_HOTSYNC_H_
#define TAMSEL_HOTSYNC_HOTSYNC_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "hotsync/users_file.h"

// Reads the text value `valueName` of the key `keyPath` (under
// HKEY_CURRENT_USER) into `buffer`, always terminated within `capacity`.
// Returns 0 on success; 1 when the key cannot be opened or `valueName` is
// null or empty; 2 when the value is absent, is not text, or does not fit in
// `capacity` with its terminator. On failure `buffer` holds an empty text.
int readRegistryString(const char* keyPath, const char* valueName, char* buffer,
                       std::size_t capacity);

// Sets `valueName` of the existing key `keyPath` (under HKEY_CURRENT_USER) to
// the 32-bit number `value`; the key is never created. Returns 0 on success;
// 1 when the key cannot be opened or `valueName` is null or empty; 2 when the
// value cannot be set.
int writeRegistryDword(const char* keyPath, const char* valueName, uint32_t value);

// One discovery of the HotSync settings and users. Construction reads the
// registry and the users file once; the object is usable whether or not that
// found a user, and never reads them again.
class HotSyncUsers {
 public:
  HotSyncUsers();
  ~HotSyncUsers();
  HotSyncUsers(const HotSyncUsers&) = delete;
  HotSyncUsers& operator=(const HotSyncUsers&) = delete;

  // The users read from "users.dat" (empty when there is no user list).
  const std::vector<HotSyncUser>& users() const { return users_; }
  int userCount() const { return static_cast<int>(users_.size()); }

  // The selected user: the last one in the list whose name equals the
  // recorded last user's name, else the first. The id is 0 and the texts are
  // null when there is no user list.
  uint32_t currentUserId() const;
  const char* currentUserName() const;
  const char* currentUserDirectory() const;

  // The HotSync directory as the registry holds it (possibly empty).
  const char* hotSyncDirectory() const { return hotSyncDir_; }
  // The registry key of the install flags: the base key + "HotSync Manager"
  // (empty when the discovery stopped before finding the HotSync directory).
  const char* hotSyncManagerKey() const { return managerKey_.c_str(); }

  // The selected user's Install directory, ending in '/', so that a file name
  // can be appended; null when there is no user, or when the user's directory
  // name is not a single plain path component (empty, ".", "..", or holding a
  // separator). Built at construction; creates nothing on disk. The text
  // lives as long as the object.
  const char* installDirectory() const;

  // Sets the value "Install<id>" to 1 under the manager key, which must
  // exist. Returns writeRegistryDword's result; 1 when there is no user list.
  int setInstallFlag();

  // Sets the install flag when there is a selected user with an id other
  // than 0 and a usable Install directory; otherwise does nothing. A missing
  // manager key or a failed write is not reported.
  void markInstall();

 private:
  std::vector<HotSyncUser> users_;
  int current_ = 0;
  std::string managerKey_;
  std::string installPath_;
  char hotSyncDir_[256] = {};
  char lastUserName_[32] = {};
};

// The program's one HotSyncUsers, created (and the discovery run) on first
// use and kept until the program ends.
HotSyncUsers& hotSyncUsers();

// The selected user's name, or null when there is no user.
const char* hotSyncLastUserName();

// The selected user's Install directory ending in '/', or null when there is
// none (the book then goes beside its input).
const char* hotSyncInstallDirectory();

// markInstall on the program's instance: marks the selected user as having
// something to install.
void hotSyncMarkInstall();

#endif  // TAMSEL_HOTSYNC_HOTSYNC_H_
