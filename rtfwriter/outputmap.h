// The output map: for each standard character code, the bytes of Palm text to
// write for that character. It is filled from a data file ("palm-map") in
// which each line names a standard character and gives its output sequence:
//
//   # comment
//   bullet      0x95        one byte in hexadecimal ("0x" and two digits)
//   nothing     0x00        the empty sequence: the character writes nothing
//   space       " "         quotes keep blanks; '' is the empty sequence
//   backslash   \           a backslash is an ordinary byte
//
// Unknown names and lines without a sequence are reported through RTFMessage
// and skipped; when several lines name a character the last one wins.
#ifndef TAMSEL_RTFWRITER_OUTPUTMAP_H_
#define TAMSEL_RTFWRITER_OUTPUTMAP_H_

#include <array>
#include <optional>
#include <string>

#include "rtfreader/charset.h"

// One entry per standard character code; an entry is either absent or an
// output sequence (possibly empty). The map owns its strings.
struct OutputMap {
  std::array<std::optional<std::string>, rtfStdCharCount> entries;

  // The sequence for `code`, or nullptr when the code is out of range or has
  // no entry.
  const std::string* find(int code) const {
    if (code < 0 || code >= rtfStdCharCount || !entries[code]) return nullptr;
    return &*entries[code];
  }
  void clear() {
    for (auto& e : entries) e.reset();
  }
};

// Reads the data file `file` (opened through RTFOpenDataFile, mode "r") into
// `map`. With `reinit` non-zero every entry is emptied first, even when the
// file then cannot be opened. Returns 1 when the file was read to its end,
// 0 when it cannot be opened (no message).
int RTFReadOutputMap(const char* file, OutputMap& map, int reinit);

#endif  // TAMSEL_RTFWRITER_OUTPUTMAP_H_
