// The sizes the results dialog shows.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "convert/driver.h"
#include "convert/job.h"

namespace {

// Sizes are shown with one decimal, so a 1536-byte file reads "1.5"; a file that cannot be
// measured shows "0.0".
std::string formatKb(const std::string& path) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", fileSizeKb(path.c_str()));
  return buf;
}

}  // namespace

// Null, empty, missing, non-regular or unreadable paths all give 0.0 rather than an error.
double fileSizeKb(const char* path) {
  if (path == nullptr || *path == '\0') return 0.0;
  struct stat st;
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode) || access(path, R_OK) != 0) return 0.0;
  return static_cast<double>(st.st_size) / 1024.0;
}

// Sizes are measured at the moment of the call.
ConversionResults conversionResults(const ConversionJob& job) {
  ConversionResults r;
  r.inputPath = job.inputPath;
  r.inputSize = formatKb(job.inputPath);
  r.tempTextPath = job.tempTextPath;
  r.tempTextSize = formatKb(job.tempTextPath);
  r.outputPath = job.outputPath;
  r.outputSize = formatKb(job.outputPath);
  return r;
}
