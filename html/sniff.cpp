// The look at an HTML input before it is parsed: UTF-8 or single bytes, and
// the document type it declares.
#include "html/sniff.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace html_internal {
namespace {

// Checks UTF-8 as it streams past (RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF), one byte at a time.
class Utf8Check {
 public:
  // Checks any number of chunks in a row: a sequence cut between two calls is finished in the next
  // one, because pending_, low_ and up_ survive the call. Once one byte fails, valid_ stays false
  // and every later byte is ignored.
  void feed(std::string_view bytes) {
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n; ++i) {
      if (!valid_) return;
      if (pending_ == 0) {
        // Plain ASCII, eight bytes at a time.
        while (i + 8 <= n) {
          uint64_t word;
          std::memcpy(&word, bytes.data() + i, 8);
          if ((word & 0x8080808080808080u) != 0) break;
          i += 8;
        }
        // Every byte left was ASCII in whole words. Any tail shorter than eight bytes is still
        // checked one byte at a time.
        if (i == n) return;
      }
      const auto b = static_cast<unsigned char>(bytes[i]);
      // A lead byte sets how many continuation bytes follow and the range of the first one only.
      // For example C3 A9: C3 starts one continuation in 80-BF, and A9 completes it.
      if (pending_ == 0) {
        if (b < 0x80) continue;
        high_ = true;
        if (b >= 0xC2 && b <= 0xDF) {
          start(1, 0x80, 0xBF);
        } else if (b == 0xE0) {
          start(2, 0xA0, 0xBF);
        } else if (b == 0xED) {
          start(2, 0x80, 0x9F);
        } else if (b >= 0xE1 && b <= 0xEF) {
          start(2, 0x80, 0xBF);
        } else if (b == 0xF0) {
          start(3, 0x90, 0xBF);
        } else if (b >= 0xF1 && b <= 0xF3) {
          start(3, 0x80, 0xBF);
        } else if (b == 0xF4) {
          start(3, 0x80, 0x8F);
        } else {
          // C0, C1, F5-FF, and a continuation byte with no lead byte before it.
          valid_ = false;
        }
      } else {
        if (b < low_ || b > up_) {
          valid_ = false;
        } else {
          --pending_;
          // Only the first continuation byte has a narrowed range; the ones after it are back to
          // 80-BF.
          low_ = 0x80;
          up_ = 0xBF;
        }
      }
    }
  }
  // Valid, complete, and not plain ASCII.
  bool isUtf8() const { return valid_ && pending_ == 0 && high_; }

 private:
  void start(int pending, unsigned char low, unsigned char up) {
    pending_ = pending;
    low_ = low;
    up_ = up;
  }
  bool valid_ = true;
  bool high_ = false;
  int pending_ = 0;
  unsigned char low_ = 0x80, up_ = 0xBF;
};

constexpr std::string_view kBom = "\xEF\xBB\xBF";
// The type prologFor names when the document's own one is missing or not in kKnownTypes.
constexpr std::string_view kDefaultPublicId = "-//W3C//DTD HTML 4.01 Transitional//EN";

// strict chooses which head.content model prologFor writes.
struct KnownType {
  std::string_view publicId;
  bool strict;  // the strict DTDs have no ISINDEX in the head
};
// The document types of the catalog that the prolog may name.
constexpr KnownType kKnownTypes[] = {
    {"-//W3C//DTD HTML 4.01//EN", true},
    {"-//W3C//DTD HTML 4.01 Transitional//EN", false},
    {"-//W3C//DTD HTML 4.01 Frameset//EN", false},
    {"-//W3C//DTD HTML 4.0//EN", true},
    {"-//W3C//DTD HTML 4.0 Transitional//EN", false},
    {"-//W3C//DTD HTML 4.0 Frameset//EN", false},
    {"-//W3C//DTD HTML 3.2//EN", false},
    {"-//W3C//DTD HTML 3.2 Final//EN", false},
    {"-//W3C//DTD HTML 3.2 Draft//EN", false},
};

// How much of the start of a file is searched for its document type.
constexpr std::size_t kHeadLimit = 1 << 16;

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The bytes pass through unsigned char because std::tolower is undefined for negative values
  // other than EOF.
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

void skipSpace(std::string_view s, std::size_t& i) {
  while (i < s.size() && isSpace(s[i])) ++i;
}

// Needs i <= s.size(), so the subtraction cannot wrap. On a case-insensitive match it moves i past
// the word; otherwise i is left alone.
bool takeKeyword(std::string_view s, std::size_t& i, std::string_view word) {
  if (s.size() - i < word.size() || !equalsIgnoreCase(s.substr(i, word.size()), word)) {
    return false;
  }
  i += word.size();
  return true;
}

// The public identifier of a leading "<!DOCTYPE name PUBLIC "..."", after
// white space, comments and processing instructions; empty when there is
// none. White space inside the identifier is normalised to single blanks.
std::string declaredPublicId(std::string_view s) {
  // A UTF-8 byte-order mark is passed over. A comment or processing instruction with no end means
  // no identifier.
  std::size_t i = s.substr(0, kBom.size()) == kBom ? kBom.size() : 0;
  for (;;) {
    skipSpace(s, i);
    if (s.substr(i, 4) == "<!--") {
      const std::size_t end = s.find("-->", i + 4);
      if (end == std::string_view::npos) return {};
      i = end + 3;
    } else if (s.substr(i, 2) == "<?") {
      const std::size_t end = s.find('>', i + 2);
      if (end == std::string_view::npos) return {};
      i = end + 1;
    } else {
      break;
    }
  }
  if (!takeKeyword(s, i, "<!DOCTYPE")) return {};
  skipSpace(s, i);
  while (i < s.size() && !isSpace(s[i]) && s[i] != '>' && s[i] != '[') ++i;  // the name
  skipSpace(s, i);
  // A declaration with no PUBLIC keyword, such as "<!DOCTYPE html>", gives an empty identifier.
  if (!takeKeyword(s, i, "PUBLIC")) return {};
  skipSpace(s, i);
  if (i >= s.size() || (s[i] != '"' && s[i] != '\'')) return {};
  const char quote = s[i++];
  const std::size_t end = s.find(quote, i);
  if (end == std::string_view::npos) return {};
  std::string id;
  for (char c : s.substr(i, end - i)) {
    if (isSpace(c)) {
      if (!id.empty() && id.back() != ' ') id.push_back(' ');
    } else {
      id.push_back(c);
    }
  }
  if (!id.empty() && id.back() == ' ') id.pop_back();
  return id;
}

// Elements that can only stand inside a list, table, form or frame set: a
// document that starts with one of them has no BODY unless we open it.
constexpr std::string_view kNeedBody[] = {
    "LI",      "DT",  "DD",       "TR",     "TD",       "TH",   "TBODY", "THEAD",  "TFOOT",
    "CAPTION", "COL", "COLGROUP", "OPTION", "OPTGROUP", "AREA", "PARAM", "LEGEND",
};

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The name of the first start tag, upper-cased, when no text comes before
// it (comments, declarations and processing instructions are skipped);
// empty otherwise.
std::string firstTagName(std::string_view s) {
  // Returns empty when anything but white space, a comment or markup comes first, or when the
  // input ends inside a comment or declaration.
  std::size_t i = s.substr(0, kBom.size()) == kBom ? kBom.size() : 0;
  while (i < s.size()) {
    if (isSpace(s[i])) {
      ++i;
      continue;
    }
    if (s[i] != '<') return {};  // text first
    if (s.substr(i, 4) == "<!--") {
      const std::size_t end = s.find("-->", i + 4);
      if (end == std::string_view::npos) return {};
      i = end + 3;
      continue;
    }
    // Only a letter right after "<" counts as a start tag. "</", "<!" and "<?" go to the skip loop
    // below.
    if (i + 1 < s.size() && isLetter(s[i + 1])) {
      std::string name;
      for (std::size_t j = i + 1; j < s.size() && (isLetter(s[j]) || (s[j] >= '0' && s[j] <= '9'));
           ++j) {
        name.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(s[j]))));
      }
      return name;
    }
    // A declaration or processing instruction: skip to its end, past any
    // internal subset of a document type declaration.
    std::size_t j = i + 1;
    int depth = 0;
    char quote = 0;
    for (; j < s.size(); ++j) {
      const char c = s[j];
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '[') {
        ++depth;
      } else if (c == ']') {
        if (depth > 0) --depth;
      } else if (c == '>' && depth == 0) {
        break;
      }
    }
    if (j >= s.size()) return {};
    i = j + 1;
  }
  return {};
}

// Matches case-insensitively and returns the entry of the static table, or null when the
// identifier is empty or unknown.
const KnownType* knownType(std::string_view publicId) {
  for (const KnownType& t : kKnownTypes) {
    if (equalsIgnoreCase(t.publicId, publicId)) return &t;
  }
  return nullptr;
}

// With a UTF-16 byte-order mark only utf16 is set; convertHtml sniffs again once the input is
// converted to UTF-8. Otherwise a BOM or a valid non-ASCII UTF-8 stream marks UTF-8, and the
// document type and the first tag come from head.
InputShape shapeOf(std::string_view head, const Utf8Check& check) {
  InputShape shape;
  if (head.substr(0, 2) == "\xFF\xFE") {
    shape.utf16 = InputShape::Utf16::kLittleEndian;
    return shape;
  }
  if (head.substr(0, 2) == "\xFE\xFF") {
    shape.utf16 = InputShape::Utf16::kBigEndian;
    return shape;
  }
  shape.utf8 = head.substr(0, kBom.size()) == kBom || check.isUtf8();
  if (const KnownType* t = knownType(declaredPublicId(head))) shape.publicId = t->publicId;
  const std::string first = firstTagName(head);
  // openBody is set when the first start tag can only stand inside a list, table, form or frame
  // set (kNeedBody).
  for (std::string_view name : kNeedBody) {
    if (first == name) shape.openBody = true;
  }
  return shape;
}

}  // namespace

// The UTF-8 check and the quoter see every byte, while the document type and first tag are looked
// for only in the first kHeadLimit bytes.
InputShape sniffBytes(std::string_view bytes) {
  Utf8Check check;
  check.feed(bytes);
  SlashValueQuoter quoter;
  quoter.feed(bytes, nullptr);
  InputShape shape = shapeOf(bytes.substr(0, kHeadLimit), check);
  shape.quoteValues = quoter.found();
  return shape;
}

// Reads from the descriptor's current offset to its end and leaves it there, so the caller must
// rewind before reading again. A read error ends the reading and the shape comes from what was
// read.
InputShape sniffInput(int fd) {
  Utf8Check check;
  SlashValueQuoter quoter;
  std::string head;
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    const std::string_view chunk(buf, static_cast<std::size_t>(n));
    // At most kHeadLimit bytes are kept for shapeOf, however large the file is.
    if (head.size() < kHeadLimit) head.append(chunk.substr(0, kHeadLimit - head.size()));
    check.feed(chunk);
    quoter.feed(chunk, nullptr);
  }
  InputShape shape = shapeOf(head, check);
  shape.quoteValues = quoter.found();
  return shape;
}

namespace {

bool isNameChar(char c) {
  return isLetter(c) || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_' || c == ':';
}

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

}  // namespace

// Inside SCRIPT or STYLE, "<" and quotes are not markup. The content is scanned only for "</" plus
// the upper-cased tag name.
void SlashValueQuoter::endTag() {
  if (tagName_ == "SCRIPT" || tagName_ == "STYLE") {
    rawEnd_ = "</" + tagName_;
    rawMatch_ = 0;
    state_ = State::kRawText;
  } else {
    state_ = State::kText;
  }
}

// A value is quoted only when it holds a "/" and does not hold both quote marks; a value with a
// double quote gets single quotes. For example a/b"c is written as 'a/b"c'. found_ is set even
// when out is null.
void SlashValueQuoter::endValue(std::string* out) {
  const bool quotable = !(valueHasDouble_ && valueHasSingle_);
  const bool quote = valueHasSlash_ && quotable;
  if (quote) found_ = true;
  if (out != nullptr) {
    const char q = valueHasDouble_ ? '\'' : '"';
    if (quote) out->push_back(q);
    out->append(value_);
    if (quote) out->push_back(q);
  }
  value_.clear();
}

void SlashValueQuoter::feed(std::string_view bytes, std::string* out) {
  for (const char c : bytes) {
    switch (state_) {
      case State::kText:
        if (c == '<') state_ = State::kTagOpen;
        break;
      case State::kTagOpen:
        if (isLetter(c)) {
          tagName_.assign(1, upper(c));
          state_ = State::kTagName;
        } else if (c == '!') {
          declarationLength_ = 0;
          dashes_ = 0;
          state_ = State::kDeclaration;
        } else if (c == '?' || c == '/') {
          // "<?" and end tags run to the next ">" with comment detection off, so attributes of an
          // end tag are never quoted.
          declarationLength_ = 2;  // never a comment
          state_ = State::kDeclaration;
        } else if (c != '<') {
          state_ = State::kText;
        }
        break;
      case State::kTagName:
        if (isNameChar(c)) {
          tagName_.push_back(upper(c));
        } else if (c == '>') {
          endTag();
        } else {
          state_ = State::kBeforeAttr;
        }
        break;
      case State::kBeforeAttr:
        if (c == '>') {
          endTag();
        } else if (c == '"' || c == '\'') {
          quote_ = c;
          state_ = State::kQuoted;
        } else if (!isSpace(c) && c != '/') {
          state_ = State::kAttrName;
        }
        break;
      case State::kAttrName:
        if (c == '=') {
          state_ = State::kBeforeValue;
        } else if (c == '>') {
          endTag();
        } else if (isSpace(c)) {
          state_ = State::kAfterAttrName;
        }
        break;
      case State::kAfterAttrName:
        if (c == '=') {
          state_ = State::kBeforeValue;
        } else if (c == '>') {
          endTag();
        } else if (!isSpace(c)) {
          state_ = State::kAttrName;
        }
        break;
      case State::kBeforeValue:
        if (c == '"' || c == '\'') {
          quote_ = c;
          state_ = State::kQuoted;
        } else if (c == '>') {
          endTag();
        } else if (!isSpace(c)) {
          // Flags start fresh for each value; its first byte may itself be the "/".
          valueHasSlash_ = c == '/';
          valueHasDouble_ = valueHasSingle_ = false;
          if (out != nullptr) value_.assign(1, c);
          state_ = State::kUnquoted;
          continue;  // the value is written when it ends
        }
        break;
      case State::kQuoted:
        if (c == quote_) state_ = State::kBeforeAttr;
        break;
      case State::kUnquoted:
        if (isSpace(c) || c == '>') {
          endValue(out);
          if (c == '>') {
            endTag();
          } else {
            state_ = State::kBeforeAttr;
          }
          break;
        }
        valueHasSlash_ = valueHasSlash_ || c == '/';
        valueHasDouble_ = valueHasDouble_ || c == '"';
        valueHasSingle_ = valueHasSingle_ || c == '\'';
        if (out != nullptr) value_.push_back(c);
        continue;
      case State::kDeclaration:
        // "<!--" opens a comment; anything else ends at the next ">".
        if (declarationLength_ < 2) {
          ++declarationLength_;
          if (c != '-') {
            declarationLength_ = 2;
          } else if (declarationLength_ == 2) {
            state_ = State::kComment;
            break;
          }
        }
        if (c == '>') state_ = State::kText;
        break;
      case State::kComment:
        // A comment ends at a ">" right after two or more dashes; any other byte resets the count.
        if (c == '>' && dashes_ >= 2) {
          state_ = State::kText;
        } else {
          dashes_ = c == '-' ? dashes_ + 1 : 0;
        }
        break;
      case State::kRawText:
        // A mismatch starts over at 1 when the byte is "<", so "<</SCRIPT" still matches. A full
        // match hands the rest of the end tag, such as " >", to the declaration state.
        if (upper(c) == rawEnd_[rawMatch_]) {
          if (++rawMatch_ == rawEnd_.size()) {
            declarationLength_ = 2;
            state_ = State::kDeclaration;  // the rest of the end tag
          }
        } else {
          rawMatch_ = c == '<' ? 1 : 0;
        }
        break;
    }
    if (out != nullptr) out->push_back(c);
  }
}

// A value cut off by the end of the input is written as it stands: valueHasSlash_ is cleared so
// endValue does not quote it.
void SlashValueQuoter::finish(std::string* out) {
  if (state_ == State::kUnquoted) {
    valueHasSlash_ = false;  // a tag cut off by the end of the file stays as it is
    endValue(out);
  }
  state_ = State::kText;
}

// One quoter runs across all reads, so a value split between two reads is held until it ends.
// finish writes any held value. The fflush puts the copy in the file before convertHtml rewinds
// and parses it through its descriptor.
bool quoteSlashValues(int in, std::FILE* out) {
  SlashValueQuoter quoter;
  char buf[1 << 16];
  std::string copy;
  for (;;) {
    const ssize_t n = read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    copy.clear();
    quoter.feed(std::string_view(buf, static_cast<std::size_t>(n)), &copy);
    if (std::fwrite(copy.data(), 1, copy.size(), out) != copy.size()) return false;
  }
  copy.clear();
  quoter.finish(&copy);
  return std::fwrite(copy.data(), 1, copy.size(), out) == copy.size() && std::fflush(out) == 0;
}

bool utf16ToUtf8(int in, std::FILE* out, bool bigEndian) {
  char buf[1 << 15];
  std::string utf8;
  bool skippedMark = false;
  // A code unit split between reads is kept in pendingByte.
  int pendingByte = -1;        // the first byte of a unit split between reads
  uint32_t highSurrogate = 0;  // waiting for its low half
  // Covers every value up to U+10FFFF, the largest a surrogate pair gives (DBFF DFFF).
  auto emit = [&utf8](uint32_t c) {
    if (c < 0x80) {
      utf8.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      utf8.push_back(static_cast<char>(0xC0 | (c >> 6)));
      utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      utf8.push_back(static_cast<char>(0xE0 | (c >> 12)));
      utf8.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      utf8.push_back(static_cast<char>(0xF0 | (c >> 18)));
      utf8.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      utf8.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  };
  constexpr uint32_t kReplacement = 0xFFFD;
  for (;;) {
    const ssize_t n = read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      const auto byte = static_cast<unsigned char>(buf[i]);
      if (pendingByte < 0) {
        pendingByte = byte;
        continue;
      }
      const uint32_t unit = bigEndian ? (static_cast<uint32_t>(pendingByte) << 8 | byte)
                                      : (static_cast<uint32_t>(byte) << 8 | pendingByte);
      pendingByte = -1;
      // Only the first code unit is compared with FEFF; a later FEFF is converted like any other
      // character.
      if (!skippedMark) {
        skippedMark = true;
        if (unit == 0xFEFF) continue;
      }
      if (highSurrogate != 0) {
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
          // For example D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
          emit(0x10000 + ((highSurrogate - 0xD800) << 10) + (unit - 0xDC00));
          highSurrogate = 0;
          continue;
        }
        // A high surrogate with no low half becomes U+FFFD, and the unit after it is then
        // converted on its own.
        emit(kReplacement);
        highSurrogate = 0;
      }
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        highSurrogate = unit;
      } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
        emit(kReplacement);
      } else {
        emit(unit);
      }
    }
    // Each read's UTF-8 is written before the next read; a high surrogate still waiting stays in
    // highSurrogate.
    if (std::fwrite(utf8.data(), 1, utf8.size(), out) != utf8.size()) return false;
    utf8.clear();
  }
  // A trailing odd byte, a high surrogate at the end, or both, give one U+FFFD.
  if (highSurrogate != 0 || pendingByte >= 0) emit(kReplacement);
  return std::fwrite(utf8.data(), 1, utf8.size(), out) == utf8.size() && std::fflush(out) == 0;
}

// The internal subset is read before the external DTD, so its head.content replaces the DTD's and
// makes TITLE optional. With no known type the result is <!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML
// 4.01 Transitional//EN" [<!ENTITY % head.content "TITLE? & ISINDEX? & BASE?">]>.
std::string prologFor(const InputShape& shape) {
  const KnownType* t = knownType(shape.publicId);
  const std::string_view id = t != nullptr ? t->publicId : kDefaultPublicId;
  const bool strict = t != nullptr && t->strict;
  std::string prolog = "<!DOCTYPE HTML PUBLIC \"";
  prolog += id;
  prolog += "\" [<!ENTITY % head.content \"";
  prolog += strict ? "TITLE? & BASE?" : "TITLE? & ISINDEX? & BASE?";
  prolog += "\">]>";
  // An opening BODY tag after the declaration puts a leading LI, TD and the like inside BODY.
  if (shape.openBody) prolog += "<BODY>";
  return prolog;
}

}  // namespace html_internal
