// The PalmDOC database writer: streams a text file into a new database file
// record by record (see palmdoc/format.h for the layout), then puts the new
// file in place of the target in one rename.
//
// The record list is written first with provisional offsets (as if every
// record were 4096 plain bytes) and each entry is patched with the record's
// real offset just before the record is written. Patches of entries that
// already left the output buffer are collected and written in batches, so
// memory stays fixed whatever the size of the book.
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "palmdoc/compress.h"
#include "palmdoc/format.h"
#include "palmdoc/palmdoc.h"

namespace {

using palmdoc::putBigEndian16;
using palmdoc::putBigEndian32;

constexpr char kByteOrderMessage[] = "darevev: Failed to select proper byte swapping algorithm";
constexpr char kOpenMessage[] = "darevev: problem opening files";
constexpr char kTooLongMessage[] = "darevev: text too long for a PalmDOC database";
constexpr char kReadMessage[] = "darevev: problem reading the text file";
constexpr char kWriteMessage[] = "darevev: problem writing the database file";

constexpr std::size_t kInputBufferSize = 128 * 1024;
constexpr std::size_t kOutputBufferSize = 256 * 1024;
constexpr std::size_t kPatchBufferSize = 64 * 1024;

bool gStripControlBytes = false;

// The numbers are written most significant byte first by shifting, which is
// right on any host; hosts whose integers are stored in neither byte order
// are still refused, as the format's readers assume one of the two.
bool selectByteOrder() {
  const std::uint8_t bytes16[2] = {1, 2};
  const std::uint8_t bytes32[4] = {1, 2, 3, 4};
  std::uint16_t v16;
  std::uint32_t v32;
  std::memcpy(&v16, bytes16, sizeof v16);
  std::memcpy(&v32, bytes32, sizeof v32);
  bool ok16 = v16 == 0x0201 || v16 == 0x0102;
  bool ok32 = v32 == 0x04030201 || v32 == 0x01020304;
  return ok16 && ok32;
}

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { reset(); }
  int get() const { return fd_; }
  void adopt(int fd) {
    reset();
    fd_ = fd;
  }
  // Closes now; false when close reports an error.
  bool reset() {
    int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool pwriteAll(int fd, const std::uint8_t* data, std::size_t size, std::uint64_t offset) {
  while (size > 0) {
    ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
  return true;
}

// Buffered sequential reads of exactly the requested number of bytes.
class TextReader {
 public:
  explicit TextReader(int fd) : fd_(fd), buffer_(new std::uint8_t[kInputBufferSize]) {}

  // False on a read error or when the file ends early.
  bool read(std::uint8_t* out, std::size_t size) {
    while (size > 0) {
      if (pos_ == end_) {
        ssize_t n = ::read(fd_, buffer_.get(), kInputBufferSize);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        pos_ = 0;
        end_ = static_cast<std::size_t>(n);
      }
      std::size_t take = std::min(size, end_ - pos_);
      std::memcpy(out, buffer_.get() + pos_, take);
      pos_ += take;
      out += take;
      size -= take;
    }
    return true;
  }

 private:
  int fd_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
};

// Buffered output to the new database file with in-place patches of bytes
// written earlier. Any failure is remembered and reported by ok().
class DatabaseOutput {
 public:
  explicit DatabaseOutput(int fd)
      : fd_(fd),
        buffer_(new std::uint8_t[kOutputBufferSize]),
        patches_(new std::uint8_t[kPatchBufferSize]) {}

  bool ok() const { return ok_; }
  std::uint64_t position() const { return flushed_ + used_; }

  void write(const std::uint8_t* data, std::size_t size) {
    while (size > 0 && ok_) {
      if (used_ == kOutputBufferSize) flushBuffer();
      std::size_t take = std::min(size, kOutputBufferSize - used_);
      std::memcpy(buffer_.get() + used_, data, take);
      used_ += take;
      data += take;
      size -= take;
    }
  }

  // Overwrites `size` bytes at file offset `offset`, which were written before.
  void patch(std::uint64_t offset, const std::uint8_t* data, std::size_t size) {
    if (offset < flushed_) {
      std::size_t low = static_cast<std::size_t>(std::min<std::uint64_t>(size, flushed_ - offset));
      queuePatch(offset, data, low);
      offset += low;
      data += low;
      size -= low;
    }
    if (size > 0) std::memcpy(buffer_.get() + (offset - flushed_), data, size);
  }

  // Writes everything out; false on any error so far.
  bool finish() {
    flushBuffer();
    flushPatches();
    return ok_;
  }

 private:
  void flushBuffer() {
    if (ok_ && used_ > 0) ok_ = writeAll(fd_, buffer_.get(), used_);
    flushed_ += used_;
    used_ = 0;
  }

  // Patches arrive in file order (one list entry after the other), so they
  // are gathered into one contiguous run and written with one call.
  void queuePatch(std::uint64_t offset, const std::uint8_t* data, std::size_t size) {
    if (patchSize_ > 0 &&
        (patchStart_ + patchSize_ != offset || patchSize_ + size > kPatchBufferSize)) {
      flushPatches();
    }
    if (patchSize_ == 0) patchStart_ = offset;
    std::memcpy(patches_.get() + patchSize_, data, size);
    patchSize_ += size;
  }

  void flushPatches() {
    if (ok_ && patchSize_ > 0) ok_ = pwriteAll(fd_, patches_.get(), patchSize_, patchStart_);
    patchSize_ = 0;
  }

  int fd_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t used_ = 0;
  std::uint64_t flushed_ = 0;
  std::unique_ptr<std::uint8_t[]> patches_;
  std::uint64_t patchStart_ = 0;
  std::size_t patchSize_ = 0;
  bool ok_ = true;
};

// A new, empty file beside the target, created with the usual permissions
// (0666 less the umask) and a name no other file has. Removed again unless
// it was committed.
class NewFile {
 public:
  explicit NewFile(const std::string& target) : target_(target) {}
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  ~NewFile() {
    if (!committed_ && fd_.get() >= 0) {
      fd_.reset();
      ::unlink(path_.c_str());
    }
  }

  bool create() {
    std::string::size_type slash = target_.rfind('/');
    std::string dir = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    // Keep the name within the usual 255-byte limit.
    if (base.size() > 200) base.resize(200);
    for (int attempt = 0; attempt < 100; ++attempt) {
      path_ = dir + "." + base + "." + randomSuffix() + ".tmp";
      int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) {
        fd_.adopt(fd);
        return true;
      }
      if (errno != EEXIST) return false;
    }
    return false;
  }

  int fd() const { return fd_.get(); }

  // Makes the contents durable and puts the file in place of the target.
  bool commit() {
    if (::fsync(fd_.get()) != 0) return false;
    if (!fd_.reset()) {
      ::unlink(path_.c_str());
      committed_ = true;  // already removed
      return false;
    }
    if (::rename(path_.c_str(), target_.c_str()) != 0) {
      ::unlink(path_.c_str());
      committed_ = true;
      return false;
    }
    committed_ = true;
    syncDirectory();
    return true;
  }

 private:
  static std::string randomSuffix() {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::uint8_t bytes[8];
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
      std::uint64_t v = static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15u ^
                        static_cast<std::uint64_t>(std::clock()) ^
                        static_cast<std::uint64_t>(std::time(nullptr)) << 20;
      std::memcpy(bytes, &v, sizeof bytes);
    }
    std::string s;
    for (std::uint8_t b : bytes) s += kChars[b % (sizeof kChars - 1)];
    return s;
  }

  // The rename itself is durable only once the directory is synced; failing
  // to do so does not undo the conversion.
  void syncDirectory() {
    std::string::size_type slash = target_.rfind('/');
    std::string dir = slash == std::string::npos ? "." : target_.substr(0, slash + 1);
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      ::fsync(fd);
      ::close(fd);
    }
  }

  std::string target_;
  std::string path_;
  FileDescriptor fd_;
  bool committed_ = false;
};

// Writes the header, the provisional record list, its padding and record 0.
void writeFront(DatabaseOutput& out, const char* title, std::uint32_t textLength,
                std::uint32_t records, bool compress) {
  std::uint8_t header[palmdoc::kHeaderSize] = {};
  std::size_t titleLength = title ? ::strnlen(title, palmdoc::kMaxTitleLength) : 0;
  if (titleLength > 0) std::memcpy(header + palmdoc::kNameOffset, title, titleLength);
  putBigEndian32(header + palmdoc::kCreationDateOffset, palmdoc::kFixedDate);
  putBigEndian32(header + palmdoc::kModificationDateOffset, palmdoc::kFixedDate);
  std::memcpy(header + palmdoc::kTypeOffset, palmdoc::kDatabaseType, 4);
  std::memcpy(header + palmdoc::kCreatorOffset, palmdoc::kCreator, 4);
  putBigEndian16(header + palmdoc::kRecordCountOffset, static_cast<std::uint16_t>(records + 1));
  out.write(header, sizeof header);

  const std::uint32_t record0 = static_cast<std::uint32_t>(palmdoc::record0Offset(records));
  for (std::uint32_t i = 0; i <= records; ++i) {
    std::uint8_t entry[palmdoc::kRecordEntrySize];
    std::uint32_t offset = i == 0 ? record0
                                  : record0 + static_cast<std::uint32_t>(palmdoc::kRecord0Size) +
                                        (i - 1) * static_cast<std::uint32_t>(palmdoc::kRecordSize);
    putBigEndian32(entry, offset);
    putBigEndian32(entry + 4, palmdoc::kRecordEntryTag + i);
    out.write(entry, sizeof entry);
  }
  const std::uint8_t padding[palmdoc::kListPaddingSize] = {};
  out.write(padding, sizeof padding);

  std::uint8_t first[palmdoc::kRecord0Size] = {};
  putBigEndian16(first, compress ? palmdoc::kVersionCompressed : palmdoc::kVersionPlain);
  putBigEndian32(first + 4, textLength);
  putBigEndian16(first + 8, static_cast<std::uint16_t>(records));
  putBigEndian16(first + 10, static_cast<std::uint16_t>(palmdoc::kRecordSize));
  out.write(first, sizeof first);
}

}  // namespace

void setStripControlBytes(bool on) { gStripControlBytes = on; }

bool stripControlBytes() { return gStripControlBytes; }

const char* writePalmDoc(const char* textPath, const char* dbPath, const char* title,
                         bool compress) {
  if (!selectByteOrder()) return kByteOrderMessage;
  if (textPath == nullptr || dbPath == nullptr || *dbPath == '\0') return kOpenMessage;

  // The text must be a regular file: its length fixes the record list.
  FileDescriptor text(::open(textPath, O_RDONLY | O_CLOEXEC));
  struct stat textInfo;
  if (text.get() < 0 || ::fstat(text.get(), &textInfo) != 0 || !S_ISREG(textInfo.st_mode)) {
    return kOpenMessage;
  }
  // An existing target must be a file we may overwrite.
  struct stat targetInfo;
  if (::stat(dbPath, &targetInfo) == 0 &&
      (S_ISDIR(targetInfo.st_mode) || ::access(dbPath, W_OK) != 0)) {
    return kOpenMessage;
  }

  const std::uint64_t textLength = static_cast<std::uint64_t>(textInfo.st_size);
  if (textLength > palmdoc::kMaxTextLength) return kTooLongMessage;
  const auto records = static_cast<std::uint32_t>(palmdoc::textRecordCount(textLength));
  ::posix_fadvise(text.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

  NewFile file(dbPath);
  if (!file.create()) return kOpenMessage;
  DatabaseOutput out(file.fd());
  writeFront(out, title, static_cast<std::uint32_t>(textLength), records, compress);

  TextReader reader(text.get());
  palmdoc::RecordBuffer record;
  std::uint64_t remaining = textLength;
  for (std::uint32_t i = 1; i <= records && out.ok(); ++i) {
    // Point entry i at where record i really starts.
    std::uint64_t position = out.position();
    if (position > UINT32_MAX) return kWriteMessage;
    // The whole entry is rewritten (its attributes and ID as before), so that
    // the patches of consecutive entries join into one run and reach the file
    // in a few large writes rather than one small write per record.
    std::uint8_t entry[palmdoc::kRecordEntrySize];
    putBigEndian32(entry, static_cast<std::uint32_t>(position));
    putBigEndian32(entry + 4, palmdoc::kRecordEntryTag + i);
    out.patch(palmdoc::recordEntryOffset(i), entry, sizeof entry);

    // Exactly the bytes the header promised; a text that shrank meanwhile
    // would leave the list pointing past the end of the file.
    std::size_t size =
        static_cast<std::size_t>(std::min<std::uint64_t>(remaining, palmdoc::kRecordSize));
    if (!reader.read(record.textArea(), size)) return kReadMessage;
    remaining -= size;
    record.setLength(size);
    if (gStripControlBytes) record.stripControlBytes();
    if (compress) record.compress();
    out.write(record.data(), record.length());
  }
  if (!out.finish() || !file.commit()) return kWriteMessage;
  return nullptr;
}
