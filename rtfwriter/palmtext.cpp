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

void appendPalmText(char32_t c, std::string& out) {
  if (c <= 0xFF) {
    out.push_back(static_cast<char>(c));
    return;
  }
  const int code = standardCodeForUnicode(c);
  const std::string* seq = code != 0 ? palmTextMap().find(code) : nullptr;
  if (seq == nullptr) {
    out.push_back('?');
  } else {
    out += *seq;
  }
}
