// Reads the HotSync users file from memory or from disk through one parser
// that pulls bytes from a bounded source, so a damaged or truncated file can
// only end the reading early, never make it read past the data.
#include "hotsync/users_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

// A source of bytes; every call fails once the data runs out.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads exactly n bytes into out; false when fewer remain.
  virtual bool read(unsigned char* out, std::size_t n) = 0;
  // Passes over exactly n bytes; false when fewer remain.
  virtual bool skip(std::size_t n) = 0;
};

class MemorySource final : public ByteSource {
 public:
  MemorySource(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}
  bool read(unsigned char* out, std::size_t n) override {
    if (n > size_ - pos_) return false;
    if (n != 0) std::memcpy(out, data_ + pos_, n);
    pos_ += n;
    return true;
  }
  bool skip(std::size_t n) override {
    if (n > size_ - pos_) return false;
    pos_ += n;
    return true;
  }

 private:
  const unsigned char* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

class FileSource final : public ByteSource {
 public:
  explicit FileSource(std::FILE* file) : file_(file) {}
  bool read(unsigned char* out, std::size_t n) override {
    return std::fread(out, 1, n, file_) == n;
  }
  // Reads what it skips, so that running out is noticed where it happens.
  bool skip(std::size_t n) override {
    unsigned char scratch[512];
    while (n > 0) {
      const std::size_t chunk = n < sizeof scratch ? n : sizeof scratch;
      if (std::fread(scratch, 1, chunk, file_) != chunk) return false;
      n -= chunk;
    }
    return true;
  }

 private:
  std::FILE* file_;
};

bool readU16(ByteSource& src, uint16_t* value) {
  unsigned char b[2];
  if (!src.read(b, 2)) return false;
  *value = static_cast<uint16_t>(b[0] | (b[1] << 8));
  return true;
}

// A length byte (at most kMaxHotSyncNameLength) and that many bytes.
bool readName(ByteSource& src, std::string* name) {
  unsigned char length = 0;
  if (!src.read(&length, 1) || length > kMaxHotSyncNameLength) return false;
  unsigned char bytes[kMaxHotSyncNameLength];
  if (!src.read(bytes, length)) return false;
  name->assign(reinterpret_cast<const char*>(bytes), length);
  return true;
}

// Groups of 4 bytes and a run ending in 0x80, until the byte before the
// 0x80 is 0x01. The 4 bytes are read rather than skipped so that "the byte
// before" is the previous byte of the file even when the 0x80 comes first.
bool passMarkedGroups(ByteSource& src) {
  for (;;) {
    unsigned char head[4];
    if (!src.read(head, 4)) return false;
    unsigned char previous = head[3];
    unsigned char byte = 0;
    for (;;) {
      if (!src.read(&byte, 1)) return false;
      if (byte == 0x80) break;
      previous = byte;
    }
    if (previous == 0x01) return true;
  }
}

// The part of a record after the directory name, up to the end its tag
// words decide.
bool passRecordTail(ByteSource& src) {
  uint16_t blockLength = 0;
  if (!src.skip(2) || !readU16(src, &blockLength) || !src.skip(blockLength) || !src.skip(2)) {
    return false;
  }
  for (;;) {
    uint16_t tag = 0;
    if (!readU16(src, &tag)) return false;
    switch (tag) {
      case 0x8001:
        return true;
      case 0xFFFF: {
        uint16_t length = 0;
        if (!src.skip(2) || !readU16(src, &length) || !src.skip(length)) return false;
        return passMarkedGroups(src);
      }
      case 0x8003:
        return passMarkedGroups(src);
      default:
        break;
    }
  }
}

HotSyncUsersFile parse(ByteSource& src, std::string_view lastUserName) {
  HotSyncUsersFile result;
  unsigned char count = 0;
  if (!src.read(&count, 1)) return result;
  result.announced = count;
  if (count == 0 || !src.skip(12)) return result;
  result.users.reserve(count);
  int matched = -1;
  for (int i = 0; i < count; ++i) {
    HotSyncUser user;
    uint16_t id = 0;
    if (!readU16(src, &id) || !src.skip(2) || !readName(src, &user.name) ||
        !readName(src, &user.directory) || !passRecordTail(src)) {
      break;
    }
    user.id = id;
    // Only a record read completely may be selected: an index into a
    // record that was dropped would name a user that is not in the list.
    if (user.name == lastUserName) matched = i;
    result.users.push_back(std::move(user));
  }
  result.current = matched < 0 ? 0 : matched;
  return result;
}

}  // namespace

HotSyncUsersFile parseHotSyncUsersFile(const unsigned char* data, std::size_t size,
                                       std::string_view lastUserName) {
  MemorySource src(data, data == nullptr ? 0 : size);
  return parse(src, lastUserName);
}

bool readHotSyncUsersFile(const char* path, std::string_view lastUserName, HotSyncUsersFile* out) {
  *out = HotSyncUsersFile{};
  if (path == nullptr) return false;
  // Non-blocking so that a FIFO in the file's place cannot hang the open;
  // anything but a regular file is refused right after.
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  std::FILE* file = ::fdopen(fd, "rb");
  if (file == nullptr) {
    ::close(fd);
    return false;
  }
  FileSource src(file);
  *out = parse(src, lastUserName);
  std::fclose(file);
  return true;
}
