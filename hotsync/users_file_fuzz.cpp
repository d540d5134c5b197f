// Feeds arbitrary bytes to the HotSync users-file reader: it must neither
// crash nor read outside the data, and whatever it keeps must be consistent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "hotsync/users_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte picks the last user's name among a few short ones, so the
  // selection path is exercised too.
  static const char* const kNames[] = {"", "A", "Ann", "User1"};
  const char* last = size > 0 ? kNames[data[0] % 4] : "";
  const HotSyncUsersFile file = parseHotSyncUsersFile(data, size, last);
  if (file.users.size() > static_cast<size_t>(file.announced)) std::abort();
  if (file.current < 0 ||
      (file.current > 0 && static_cast<size_t>(file.current) >= file.users.size())) {
    std::abort();
  }
  for (const HotSyncUser& user : file.users) {
    if (user.name.size() > kMaxHotSyncNameLength || user.directory.size() > kMaxHotSyncNameLength ||
        user.id > 0xFFFF) {
      std::abort();
    }
  }
  return 0;
}
