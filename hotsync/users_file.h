// The reader of "users.dat", the list of HotSync users that the Palm desktop
// software keeps in its HotSync directory.
//
// Layout as read (little-endian, offsets from the start of the file):
//
//   0   1   number of user records N (0 means no users)
//   1   12  not read
//   13  ... N user records, one after the other:
//
//   2       user id
//   2       not read
//   1       name length (0-31), then that many name bytes, no terminator
//   1       directory length (0-31), then that many directory bytes
//   2       not read
//   2       length L of a block, then L bytes, not read
//   2       not read
//   ...     16-bit tag words read one at a time; the first one below ends
//           the record, any other word is passed over:
//           0x8001  the record ends right after the word.
//           0xFFFF  2 bytes, a 16-bit length n, n bytes; then the 0x8003 loop.
//           0x8003  loop: 4 bytes, then bytes up to and including the next
//                   0x80; the record ends when the byte just before that 0x80
//                   (in file order) is 0x01, else the loop repeats.
//
// A name or directory length above 31, or the end of the file anywhere in a
// record, ends the reading; the records read completely before are kept.
#ifndef TAMSEL_HOTSYNC_USERS_FILE_H_
#define TAMSEL_HOTSYNC_USERS_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The longest user name or directory name in the users file.
inline constexpr std::size_t kMaxHotSyncNameLength = 31;

// One user of the users file.
struct HotSyncUser {
  uint32_t id = 0;        // from a 16-bit field; names the install flag
  std::string name;       // at most kMaxHotSyncNameLength bytes
  std::string directory;  // the user's directory inside the HotSync directory
};

// What a users file holds.
struct HotSyncUsersFile {
  // The records read completely, in file order; empty when the file announces
  // no users or not one record could be read completely.
  std::vector<HotSyncUser> users;
  // Index in `users` of the last record whose name equals the last user's
  // name byte for byte; 0 when no complete record has that name.
  int current = 0;
  // The record count of the file's first byte (0 for an empty file).
  int announced = 0;
};

// Reads a users file held in memory. Never reads outside [data, data + size).
HotSyncUsersFile parseHotSyncUsersFile(const unsigned char* data, std::size_t size,
                                       std::string_view lastUserName);

// Reads the users file at `path`, opened read-only; false (and `*out` left
// empty) when it cannot be opened or is not a regular file.
bool readHotSyncUsersFile(const char* path, std::string_view lastUserName, HotSyncUsersFile* out);

#endif  // TAMSEL_HOTSYNC_USERS_FILE_H_
