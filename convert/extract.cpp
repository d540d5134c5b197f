// `--extract`: an e-book's text on standard output or in a file.
#include "convert/extract.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "palmdoc/reader.h"

namespace {

// Drops format codes from text arriving in pieces; a code's escape byte may
// end one piece and its code byte begin the next.
class CodeStripper {
 public:
  // skipNext_ survives between calls, so an escape byte at the end of one piece drops the first
  // byte of the next. For example, pieces "ab" + 0x7F and X + "c" give "abc".
  void feed(const std::uint8_t* p, std::size_t n, std::string& out) {
    for (std::size_t i = 0; i < n; ++i) {
      if (skipNext_) {
        skipNext_ = false;
      } else if (p[i] == 0x7F) {
        // The escape byte is dropped, and so is whatever byte follows it, even another 0x7F.
        skipNext_ = true;
      } else {
        out += static_cast<char>(p[i]);
      }
    }
  }

 private:
  bool skipNext_ = false;
};

// Sizes the buffer from fstat and reads until it is full or read returns 0 or fails. The buffer is
// then cut to the bytes actually read, so a file shorter than its fstat size yields shorter data.
bool readWholeFile(const char* path, std::vector<std::uint8_t>& data, std::string& error) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::string("cannot open ") + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st;
  // Directories, pipes and devices are refused because their st_size cannot give the buffer size.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    error = std::string(path) + " is not a regular file";
    return false;
  }
  data.resize(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = read(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  close(fd);
  data.resize(done);
  return true;
}

// Compares device and inode, so two spellings of one path, or two hard links, match. A path that
// does not exist yet never matches.
bool sameFile(const char* a, const char* b) {
  struct stat sa, sb;
  return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Writes `text` to `path` through a new file beside it, renamed when complete.
bool writeFileAtomically(const std::string& path, const std::string& text, std::string& error) {
  // The temporary file sits in the target's directory so that rename stays on one filesystem. For
  // example, "a/b.txt" gives "a/.extract.XXXXXX", and "b.txt" gives "./.extract.XXXXXX".
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  std::string tmpl = dir + (slash == std::string::npos ? "/" : "") + ".extract.XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  // umask can only be read by setting it, so the old mask is restored at once. mkstemp creates the
  // file with mode 0600; with a umask of 022, fchmod makes it 0644, as for any new file.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  std::size_t done = 0;
  bool ok = true;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // Syncs the data to disk before the rename puts it under the target name.
  ok = ok && fsync(fd) == 0;
  // close runs even after a failed write, so the descriptor is never leaked.
  ok = (close(fd) == 0) && ok;
  ok = ok && rename(name.data(), path.c_str()) == 0;
  // On failure the temporary file is removed, and an existing target keeps its old contents.
  if (!ok) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    unlink(name.data());
  }
  return ok;
}

}  // namespace

// Reads the whole e-book, decodes every record into one string in memory, and writes that string
// only after decoding succeeded. It returns 0, or 1 after a "PROGRAM: MESSAGE" line.
int runExtract(const char* programName, const char* bookPath, const char* outPath, bool plain) {
  auto fail = [programName](const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", programName, message.c_str());
    return 1;
  };
  std::vector<std::uint8_t> data;
  std::string error;
  if (!readWholeFile(bookPath, data, error)) return fail(error);
  // Checked before anything is written, because the final rename would otherwise replace the
  // e-book with its own text.
  if (outPath != nullptr && sameFile(bookPath, outPath)) {
    return fail(std::string("the output ") + outPath + " is the e-book itself");
  }

  std::string text;
  CodeStripper stripper;
  error =
      palmdoc::decodeDatabase(data.data(), data.size(), [&](const std::uint8_t* p, std::size_t n) {
        if (plain) {
          stripper.feed(p, n, text);
        } else {
          text.append(reinterpret_cast<const char*>(p), n);
        }
      });
  // decodeDatabase reports success with an empty string.
  if (!error.empty()) return fail(std::string(bookPath) + ": " + error);

  // Without an output path, the text goes to standard output.
  if (outPath == nullptr) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0) {
      return fail("cannot write the text to standard output");
    }
    return 0;
  }
  if (!writeFileAtomically(outPath, text, error)) return fail(error);
  return 0;
}
