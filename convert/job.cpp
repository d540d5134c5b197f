// Deriving the names of a conversion from the input name.
#include "convert/job.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

bool isValidUtf8(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const std::size_t n = c < 0x80           ? 1
                          : (c >> 5) == 0x6  ? 2
                          : (c >> 4) == 0xE  ? 3
                          : (c >> 3) == 0x1E ? 4
                                             : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

// Cuts a title to the database's 31 bytes. A UTF-8 name loses a character
// that would be split by the cut rather than keep half of it.
void cutTitle(std::string& title) {
  if (title.size() <= kMaxTitleLength) return;
  const bool utf8 = isValidUtf8(title);
  std::size_t len = kMaxTitleLength;
  if (utf8) {
    while (len > 0 && (static_cast<unsigned char>(title[len]) & 0xC0) == 0x80) --len;
  }
  title.resize(len);
}

}  // namespace

ConversionJob& conversionJob() {
  static ConversionJob job;
  return job;
}

void deriveJobNames(const char* inputName, const char* installDir, const char* titleOverride) {
  if (inputName == nullptr || *inputName == '\0') return;
  ConversionJob& job = conversionJob();
  job = ConversionJob{};
  job.inputPath = inputName;
  job.outputPath = inputName;
  job.tempTextPath = inputName;

  // The extension is whatever follows the last dot, even a dot inside a
  // directory name ("release1.2/README" has the type "2/readme").
  const std::size_t dot = job.outputPath.rfind('.');
  if (dot != std::string::npos) {
    for (std::size_t i = dot + 1; i < job.outputPath.size(); ++i) {
      job.fileType +=
          static_cast<char>(std::tolower(static_cast<unsigned char>(job.outputPath[i])));
    }
    job.outputPath.resize(dot);
    job.tempTextPath.resize(dot);
  }
  job.outputPath += ".pdb";
  job.tempTextPath += ".txt";

  const std::size_t sep = job.outputPath.find_last_of("/\\:");
  std::string base = sep == std::string::npos ? job.outputPath : job.outputPath.substr(sep + 1);
  if (installDir != nullptr && *installDir != '\0') job.outputPath = std::string(installDir) + base;

  const std::size_t baseDot = base.rfind('.');
  if (baseDot != std::string::npos) base.resize(baseDot);
  job.title = titleOverride != nullptr && *titleOverride != '\0' ? titleOverride : base;
  cutTitle(job.title);
}

bool claimTempTextName(ConversionJob& job) {
  int fd = open(job.tempTextPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) {
    close(fd);
    return true;
  }
  if (errno != EEXIST) return false;  // the converter reports what is wrong when it opens the file
  std::string stem = job.tempTextPath;
  if (stem.size() >= 4 && stem.compare(stem.size() - 4, 4, ".txt") == 0)
    stem.resize(stem.size() - 4);
  const std::string pattern = stem + "-XXXXXX.txt";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd = mkstemps(name.data(), 4);
  if (fd < 0) return false;
  // mkstemps creates the file for its owner only; give it the usual mode.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  close(fd);
  job.tempTextPath = name.data();
  return true;
}

void applyOutputOverride(ConversionJob& job, const std::string& override) {
  if (override.empty()) return;
  if (override.back() != '/') {
    job.outputPath = override;
    return;
  }
  const std::size_t sep = job.outputPath.find_last_of("/\\:");
  job.outputPath =
      override + (sep == std::string::npos ? job.outputPath : job.outputPath.substr(sep + 1));
}

bool outputIsInput(const ConversionJob& job) {
  struct stat in, out;
  return stat(job.inputPath.c_str(), &in) == 0 && stat(job.outputPath.c_str(), &out) == 0 &&
         in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

void releaseEmptyTempText(const ConversionJob& job, bool claimed) {
  struct stat st;
  if (claimed && stat(job.tempTextPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
      st.st_size == 0) {
    std::remove(job.tempTextPath.c_str());
  }
}
