// The PDF converter on poppler: the document and its copy permission, the
// text output device, and the turning of the device's UTF-8 text into Palm
// text on its way to the temporary text file.
//
// The device is asked for UTF-8 rather than an 8-bit encoding because the
// library's 8-bit encodings degrade typographic punctuation (’ “ ” become
// ' " ", an em dash "--") and drop every character they cannot encode, so
// lines of Greek or mathematics would vanish. Decoded characters go through
// the shared Unicode-to-Palm mapping instead.
#include "pdf/pdf.h"

#include <GlobalParams.h>
#include <PDFDoc.h>
#include <TextOutputDev.h>
#include <goo/GooString.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "convert/job.h"
#include "convert/library.h"
#include "convert/progress.h"
#include "pdf/utf8.h"
#include "pdf/xpdfrc.h"
#include "rtfreader/reader.h"
#include "rtfwriter/palmtext.h"

namespace {

constexpr const char* kOpenError = "Error opening input file";
constexpr const char* kCopyForbidden = "Copying of text from this document is not allowed.";
constexpr const char* kWriteError = "Unable to write temporary text file";

// Palm bytes are collected and written in blocks of about this size.
constexpr std::size_t kFlushSize = 64 * 1024;

// Receives the device's text: decodes it, maps each character to Palm bytes
// and writes them to the text file, remembering whether a write failed.
class PalmTextSink {
 public:
  explicit PalmTextSink(FILE* file) : file_(file) {}

  void write(const char* text, int len) {
    if (len <= 0) return;
    decoder_.decode(std::string_view(text, static_cast<std::size_t>(len)), chars_);
    drain();
  }

  // Ends the text and closes the file; false when any write failed.
  bool close() {
    decoder_.finish(chars_);
    drain();
    flush();
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
    return !failed_;
  }

 private:
  void drain() {
    for (const char32_t c : chars_) appendPalmText(c, bytes_);
    chars_.clear();
    if (bytes_.size() >= kFlushSize) flush();
  }

  void flush() {
    if (!failed_ && !bytes_.empty() &&
        std::fwrite(bytes_.data(), 1, bytes_.size(), file_) != bytes_.size()) {
      failed_ = true;
    }
    bytes_.clear();
  }

  FILE* file_;
  Utf8Decoder decoder_;
  std::u32string chars_;
  std::string bytes_;
  bool failed_ = false;
};

void sinkText(void* stream, const char* text, int len) {
  static_cast<PalmTextSink*>(stream)->write(text, len);
}

EndOfLineKind lineEndKind(XpdfrcTextSettings::LineEnd e) {
  switch (e) {
    case XpdfrcTextSettings::LineEnd::kDos:
      return eolDOS;
    case XpdfrcTextSettings::LineEnd::kMac:
      return eolMac;
    case XpdfrcTextSettings::LineEnd::kUnix:
      break;
  }
  return eolUnix;
}

// The library's process-wide settings, made afresh for each conversion and
// dropped after it: UTF-8 text, diagnostics printed on standard error.
class LibrarySession {
 public:
  LibrarySession() {
    setErrorCallback(nullptr);
    globalParams = std::make_unique<GlobalParams>();
    globalParams->setTextEncoding("UTF-8");
    globalParams->setErrQuiet(false);
  }
  ~LibrarySession() { globalParams.reset(); }
  LibrarySession(const LibrarySession&) = delete;
  LibrarySession& operator=(const LibrarySession&) = delete;
};

// Writes the text of all pages of `doc` to `path`. Returns false only when
// the file opened but a write failed.
bool writeText(PDFDoc& doc, const std::string& path, const XpdfrcTextSettings& settings) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    // Reported as the library reports it; the PalmDOC writer then finds no
    // text file and says so.
    std::fprintf(stderr, "I/O Error: Couldn't open text file '%s': %s\n", path.c_str(),
                 std::strerror(errno));
    return true;
  }
  PalmTextSink sink(file);
  {
    TextOutputDev device(sinkText, &sink, /*physLayoutA=*/false, /*fixedPitchA=*/0,
                         /*rawOrderA=*/false);
    device.setTextEOL(lineEndKind(settings.lineEnd));
    device.setTextPageBreaks(settings.pageBreaks);
    const int pages = doc.getNumPages();
    if (device.isOk() && pages >= 1) {
      // Page by page, as displayPages would, so that progress can follow.
      progressPages(0, pages);
      for (int page = 1; page <= pages; ++page) {
        doc.displayPage(&device, page, 72, 72, 0, /*useMediaBox=*/true, /*crop=*/false,
                        /*printing=*/false);
        progressPages(page, pages);
      }
    }
  }
  return sink.close();
}

}  // namespace

const char* convertPdf() {
  const ConversionJob& job = conversionJob();
  RTFSetDataFileOpener(openLibraryFile);
  loadPalmTextMap();

  LibrarySession session;
  const XpdfrcTextSettings settings = readXpdfrc();
  auto doc = std::make_unique<PDFDoc>(std::make_unique<GooString>(job.inputPath));
  if (!doc->isOk()) return kOpenError;
  if (!doc->okToCopy()) return kCopyForbidden;
  if (!writeText(*doc, job.tempTextPath, settings)) return kWriteError;
  return nullptr;
}
