// Parsing ".xpdfrc": one command per line, its arguments separated by blanks,
// an argument in double quotes may hold blanks, "#" starts a comment line.
#include "pdf/xpdfrc.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// A configuration file is a few lines; reading stops here so that a huge or
// endless file (a device, a FIFO) cannot hold up a conversion.
constexpr std::size_t kMaxConfigBytes = 1 << 20;

// Splits at spaces and tabs; a quoted argument runs to the next quote, or to the line end when
// unclosed, and may be empty. A quote inside an unquoted argument is kept, so a"b stays one
// argument. For example, textEOL "d os" gives textEOL and d os.
std::vector<std::string_view> splitArguments(std::string_view line) {
  std::vector<std::string_view> args;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == line.size()) break;
    std::size_t start = i;
    if (line[i] == '"') {
      start = ++i;
      while (i < line.size() && line[i] != '"') ++i;
      args.push_back(line.substr(start, i - start));
      if (i < line.size()) ++i;  // the closing quote
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
      args.push_back(line.substr(start, i - start));
    }
  }
  return args;
}

// With no diagnostics string the report is dropped; otherwise one line naming the command, the
// file and the line number is appended.
void reportBad(std::string_view command, const std::string& fileName, int lineNo,
               std::string* diagnostics) {
  if (diagnostics == nullptr) return;
  *diagnostics += "Bad '";
  diagnostics->append(command);
  *diagnostics += "' config file command (" + fileName + ":" + std::to_string(lineNo) + ")\n";
}

std::string homeDirectory() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  // An unset or empty HOME falls back to the password entry; sysconf may report no limit (-1),
  // hence the 16384-byte buffer. An empty result means no home was found.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd pw;
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr) {
    return found->pw_dir;
  }
  return {};
}

}  // namespace

// Only textEOL and textPageBreaks are acted on, and each needs exactly one argument; other
// commands pass silently, a later valid line overrides an earlier one, and a bad line leaves the
// earlier value.
XpdfrcTextSettings parseXpdfrc(std::string_view text, const std::string& fileName,
                               std::string* diagnostics) {
  XpdfrcTextSettings settings;
  int lineNo = 0;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    // A last line without a newline is still parsed, while a final newline adds no empty line;
    // line numbers count blank and comment lines too.
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::vector<std::string_view> args = splitArguments(line);
    // Only a first argument that starts with # makes a comment, so both #x and # x are skipped, as
    // is a quoted first argument that starts with #.
    if (args.empty() || args[0].starts_with('#')) continue;
    const std::string_view command = args[0];
    if (command == "textEOL") {
      if (args.size() == 2 && args[1] == "unix") {
        settings.lineEnd = XpdfrcTextSettings::LineEnd::kUnix;
      } else if (args.size() == 2 && args[1] == "dos") {
        settings.lineEnd = XpdfrcTextSettings::LineEnd::kDos;
      } else if (args.size() == 2 && args[1] == "mac") {
        settings.lineEnd = XpdfrcTextSettings::LineEnd::kMac;
      } else {
        reportBad(command, fileName, lineNo, diagnostics);
      }
    } else if (command == "textPageBreaks") {
      if (args.size() == 2 && args[1] == "yes") {
        settings.pageBreaks = true;
      } else if (args.size() == 2 && args[1] == "no") {
        settings.pageBreaks = false;
      } else {
        reportBad(command, fileName, lineNo, diagnostics);
      }
    }
  }
  return settings;
}

XpdfrcTextSettings readXpdfrc() {
  const std::string home = homeDirectory();
  // This and every later failure give the default settings without any message.
  if (home.empty()) return {};
  const std::string path = home + "/.xpdfrc";
  // Only a regular file is read: opening a FIFO must not wait for a writer.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  struct stat st;
  // On success the stream from fdopen owns fd and fclose closes it; otherwise fd is closed here.
  FILE* f = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? fdopen(fd, "rb") : nullptr;
  if (f == nullptr) {
    close(fd);
    return {};
  }
  std::string text;
  char buf[4096];
  std::size_t n;
  // Reading stops once the limit is reached, which can overshoot by up to one 4096-byte chunk; the
  // resize below cuts the text back to the limit.
  while (text.size() < kMaxConfigBytes && (n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    text.append(buf, n);
  }
  std::fclose(f);
  if (text.size() > kMaxConfigBytes) text.resize(kMaxConfigBytes);
  std::string diagnostics;
  const XpdfrcTextSettings settings = parseXpdfrc(text, path, &diagnostics);
  // All bad lines are printed together, once parsing has finished.
  if (!diagnostics.empty()) std::fputs(diagnostics.c_str(), stderr);
  return settings;
}
