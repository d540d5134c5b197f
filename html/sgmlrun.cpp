// Setting up and running the SGML parser for one HTML conversion.
//
// The parser reads the input through a file descriptor that we opened
// ("<OSFD>n"), so a file name is only ever a file name: it is never looked
// up along the search path and never read as a formal system identifier.
// Before the document the parser reads a document type declaration of ours
// (a "<LITERAL>" storage object): the document's own HTML 4 or 3.2 public
// identifier when it declares one, HTML 4.01 Transitional otherwise, with a
// head whose TITLE is optional. So pages without a document type, with the
// HTML5 "<!DOCTYPE html>", fragments and XHTML still get their omitted tags
// inferred, and the document's own declaration is ignored: it cannot make
// the parser load anything, from the disk or the network. UTF-8 is found by
// looking at the bytes; UTF-16 with a byte-order mark is converted to UTF-8
// first, since the parser's input decoders do not read it.
#include <OpenSP/ParserEventGeneratorKit.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/job.h"
#include "convert/library.h"
#include "html/html.h"
#include "html/sniff.h"
#include "html/textapp.h"
#include "rtfreader/reader.h"
#include "rtfwriter/palmtext.h"

namespace {

// Books without format codes (setHtmlPlainText).
bool plainText = false;

constexpr const char* kInvalidFilename = "Invalid filename argument";
constexpr const char* kUnableOpenInput = "Unable open input file";
constexpr const char* kUnableCreateText = "Unable to create temporary text file";

// Sets (or unsets, with a null value) an environment variable for the
// lifetime of the object, then restores what was there.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The catalog in the library directory, named so that it is found there
// and nowhere else (a bare "catalog" would first be looked for in the
// current directory).
std::string catalogName() {
  const char* dir = std::getenv("RTFLIBDIR");
  if (dir == nullptr || *dir == '\0') return "catalog";
  std::string name = dir;
  // A relative name beginning with "<" would read as a formal system
  // identifier.
  if (name[0] != '/') name.insert(0, "./");
  if (name.back() != '/') name.push_back('/');
  return name + "catalog";
}

// Copies everything that can be read from `in` to `out`, then rewinds `out`.
bool copyAll(int in, int out) {
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(out, buf + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
  }
  return lseek(out, 0, SEEK_SET) == 0;
}

}  // namespace

void setHtmlPlainText(bool plain) { plainText = plain; }

const char* setSgmlSearchPath() {
  if (const char* dir = std::getenv("RTFLIBDIR")) setenv("SGML_SEARCH_PATH", dir, 1);
  return nullptr;
}

const char* convertHtml() {
  ConversionJob& job = conversionJob();
  if (job.inputPath.empty()) return kInvalidFilename;

  FileDescriptor input(open(job.inputPath.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st;
  if (input.get() < 0 || fstat(input.get(), &st) != 0 || S_ISDIR(st.st_mode)) {
    return kUnableOpenInput;
  }
  // The input is read twice (a look at its bytes, then the parse): a pipe or
  // other stream that cannot be rewound is first copied into an anonymous
  // temporary file.
  using TempFile = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;
  TempFile streamCopy(nullptr, std::fclose);
  int inputFd = input.get();
  if (!S_ISREG(st.st_mode)) {
    streamCopy.reset(std::tmpfile());
    if (streamCopy == nullptr || !copyAll(inputFd, fileno(streamCopy.get()))) {
      return kUnableOpenInput;
    }
    inputFd = fileno(streamCopy.get());
  }
  html_internal::InputShape shape = html_internal::sniffInput(inputFd);
  if (lseek(inputFd, 0, SEEK_SET) != 0) return kUnableOpenInput;

  // UTF-16 is read from a UTF-8 copy in an anonymous temporary file.
  TempFile copy(nullptr, std::fclose);
  int documentFd = inputFd;
  if (shape.utf16 != html_internal::InputShape::Utf16::kNo) {
    copy.reset(std::tmpfile());
    const bool bigEndian = shape.utf16 == html_internal::InputShape::Utf16::kBigEndian;
    if (copy == nullptr || !html_internal::utf16ToUtf8(inputFd, copy.get(), bigEndian)) {
      return kUnableOpenInput;
    }
    documentFd = fileno(copy.get());
    lseek(documentFd, 0, SEEK_SET);
    shape = html_internal::sniffInput(documentFd);
    shape.utf8 = true;
    lseek(documentFd, 0, SEEK_SET);
  }

  // Unquoted values with a "/" are read from a copy that quotes them.
  TempFile quoted(nullptr, std::fclose);
  if (shape.quoteValues) {
    quoted.reset(std::tmpfile());
    if (quoted == nullptr || !html_internal::quoteSlashValues(documentFd, quoted.get())) {
      return kUnableOpenInput;
    }
    documentFd = fileno(quoted.get());
    lseek(documentFd, 0, SEEK_SET);
  }

  std::FILE* out = std::fopen(job.tempTextPath.c_str(), "wb");
  if (out == nullptr) return kUnableCreateText;

  // Characters above U+00FF are written through "palm-map".
  RTFSetDataFileOpener(openLibraryFile);
  loadPalmTextMap();

  // Only the library directory configures the parser: no other catalog of
  // the machine, and none of OpenSP's global encoding switches.
  ScopedEnv noSystemCatalogs("SGML_CATALOG_FILES", "");
  ScopedEnv noFixedCharset("SP_CHARSET_FIXED", nullptr);
  ScopedEnv noEncoding("SP_ENCODING", nullptr);
  ScopedEnv noBctf("SP_BCTF", nullptr);

  bool written = false;
  {
    ParserEventGeneratorKit kit;
    std::string catalog = catalogName();
    kit.setOption(ParserEventGeneratorKit::addCatalog, catalog.c_str());
    kit.setOption(ParserEventGeneratorKit::outputGeneralEntities);

    std::string prolog = "<LITERAL>" + html_internal::prologFor(shape);
    std::string document =
        std::string(shape.utf8 ? "<OSFD BCTF=UTF-8>" : "<OSFD>") + std::to_string(documentFd);
    char* files[] = {prolog.data(), document.data()};
    std::unique_ptr<EventGenerator> generator(kit.makeEventGenerator(2, files));
    generator->inhibitMessages(true);

    html_internal::TextOutput output(out, plainText);
    html_internal::HtmlTextApplication app(output);
    generator->run(app);  // markup errors are not failures
    written = output.flush();
  }
  if (std::fclose(out) != 0) written = false;
  return written ? nullptr : kUnableCreateText;
}
