// Palm text for Unicode characters: Latin-1 passes through, everything else
// goes through the character's standard name and the output map.
#include "rtfwriter/palmtext.h"

#include <algorithm>
#include <iterator>

#include "rtfwriter/outputmap.h"

namespace {

struct UnicodeCode {
  char32_t cp;
  int code;
};

// Sorted by code point, for binary search.
constexpr UnicodeCode kUnicodeTable[] = {
#include "rtfwriter/unicode_table.inc"
};

constexpr bool tableSorted() {
  for (std::size_t i = 1; i < std::size(kUnicodeTable); ++i) {
    if (kUnicodeTable[i - 1].cp >= kUnicodeTable[i].cp) return false;
  }
  return true;
}
static_assert(tableSorted(), "unicode_table.inc must be sorted by code point");

// The map used for Unicode text; separate from the RTF writer's own map so
// that the two never disturb each other.
OutputMap& palmTextMap() {
  static OutputMap map;
  return map;
}

}  // namespace

bool loadPalmTextMap() { return RTFReadOutputMap("palm-map", palmTextMap(), 1) == 1; }

int standardCodeForUnicode(char32_t c) {
  const auto* end = std::end(kUnicodeTable);
  const auto* it = std::lower_bound(std::begin(kUnicodeTable), end, c,
                                    [](const UnicodeCode& e, char32_t v) { return e.cp < v; });
  return (it != end && it->cp == c) ? it->code : 0;
}

namespace {

// The byte of a character in the Windows-1252 range 0x80-0x9F, which the Palm
// character set shares, or 0.
int windows1252Byte(char32_t c) {
  static constexpr char16_t kHigh[32] = {
      0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88-8F
      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98-9F
  };
  for (int i = 0; i < 32; ++i) {
    if (kHigh[i] != 0 && kHigh[i] == c) return 0x80 + i;
  }
  return 0;
}

}  // namespace

void appendPalmText(char32_t c, std::string& out) {
  if (c <= 0xFF) {
    out.push_back(static_cast<char>(c));
    return;
  }
  const int code = standardCodeForUnicode(c);
  const std::string* seq = code != 0 ? palmTextMap().find(code) : nullptr;
  if (seq != nullptr) {
    out += *seq;
  } else if (const int byte = code == 0 ? windows1252Byte(c) : 0; byte != 0) {
    // A few characters of the Palm set (the euro sign, Z with caron) have no
    // standard name; they still have their byte.
    out.push_back(static_cast<char>(byte));
  } else {
    out.push_back('?');
  }
}
