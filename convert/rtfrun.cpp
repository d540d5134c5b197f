// The RTF conversion run.
#include "convert/rtfrun.h"

#include <sys/stat.h>

#include <cstdio>

#include "convert/job.h"
#include "convert/library.h"
#include "rtfreader/reader.h"
#include "rtfwriter/writer.h"

const char* convertRtf(void (*fatalHandler)(const char* message)) {
  if (fatalHandler != nullptr) RTFSetFatalHandler(fatalHandler);
  RTFSetDataFileOpener(openLibraryFile);

  const ConversionJob& job = conversionJob();
  if (job.inputPath.empty()) return "No input file";
  // The reader always reads standard input.
  if (std::freopen(job.inputPath.c_str(), "r", stdin) == nullptr) return "Unable open input file";
  // A directory opens but reads as nothing: refuse it rather than write an
  // empty book.
  struct stat st;
  if (fstat(fileno(stdin), &st) != 0 || S_ISDIR(st.st_mode)) return "Unable open input file";
  FILE* out = std::fopen(job.tempTextPath.c_str(), "wb");
  if (out == nullptr) return "Unable to create temporary text file";

  RTFInitReader();
  TextWriterSetOutput(out);
  if (TextWriterInit()) {
    RTFReadDocument();
    TextWriterFinish();
  }
  TextWriterSetOutput(nullptr);

  // A temporary text that could not be written in full (a full disk) would
  // give a silently truncated book: report it.
  const bool failed = std::ferror(out) != 0;
  if (std::fclose(out) != 0 || failed) return "Unable to write temporary text file";
  return nullptr;
}
