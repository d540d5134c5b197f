// Reading the output map file.
#include "rtfwriter/outputmap.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "rtfreader/reader.h"

namespace {

// The "0xNN" form: exactly four bytes, "0" then lower-case "x". The last two
// bytes are read as leading hexadecimal digits (either case); reading stops
// at the first other byte, so "0xZZ" is 0. A value of 0 is the empty sequence.
void applyHexForm(std::string& seq) {
  if (seq.size() != 4 || seq[0] != '0' || seq[1] != 'x') return;
  int value = 0;
  for (std::size_t i = 2; i < 4; ++i) {
    const char c = seq[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      break;
    }
    value = value * 16 + digit;
  }
  seq.clear();
  if (value != 0) seq.push_back(static_cast<char>(value));
}

// Puts the scanner's escape string back however the read ends (the fatal
// out-of-memory path may leave by an exception in tests).
class EscapeGuard {
 public:
  EscapeGuard() : saved_(FieldScanGetEscape()) { FieldScanSetEscape(""); }
  ~EscapeGuard() { FieldScanSetEscape(saved_); }
  EscapeGuard(const EscapeGuard&) = delete;
  EscapeGuard& operator=(const EscapeGuard&) = delete;

 private:
  const char* saved_;
};

}  // namespace

int RTFReadOutputMap(const char* file, OutputMap& map, int reinit) {
  static constexpr const char* kRoutine = "RTFReadOutputMap";
  if (reinit) map.clear();
  FILE* f = RTFOpenDataFile(file, "r");
  if (f == nullptr) return 0;

  {
    EscapeGuard escape;
    // Lines longer than the buffer arrive in pieces; each piece is a line.
    char line[rtfBufSiz];
    while (std::fgets(line, sizeof line, f) != nullptr) {
      if (line[0] == '#') continue;
      FieldScanInit(line);
      const char* name = FieldScanNext();
      if (name == nullptr) continue;
      const int code = RTFLookupStdChar(name);
      if (code < 0) {
        RTFMessage("%s: unknown character name: %s\n", kRoutine, name);
        continue;
      }
      const char* seq = FieldScanNext();
      if (seq == nullptr) {
        RTFMessage("%s: malformed output sequence line for character %s\n", kRoutine, name);
        continue;
      }
      std::string copy;
      try {
        copy.assign(seq);
      } catch (const std::bad_alloc&) {
        std::fclose(f);
        RTFFatal("%s: out of memory", kRoutine);
      }
      applyHexForm(copy);
      map.entries[code] = std::move(copy);
    }
  }
  std::fclose(f);
  return 1;
}
