// What the HTML converter learns from a look at the input before parsing:
// its encoding and the HTML document type it declares. Internal to the html
// module; no OpenSP types here, so the rules can be tested on their own.
#ifndef TAMSEL_HTML_SNIFF_H_
#define TAMSEL_HTML_SNIFF_H_

#include <cstdio>
#include <string>
#include <string_view>

namespace html_internal {

struct InputShape {
  // UTF-8: a byte-order mark, or valid UTF-8 with at least one byte above
  // 0x7F. Otherwise every byte is one character (Latin-1, and Windows-1252
  // in 0x80-0x9F).
  bool utf8 = false;
  // UTF-16 with a byte-order mark (FF FE little-endian, FE FF big-endian):
  // the parser cannot decode it, so it reads a UTF-8 copy.
  enum class Utf16 { kNo, kLittleEndian, kBigEndian };
  Utf16 utf16 = Utf16::kNo;
  // The public identifier of an HTML 4.01, 4.0 or 3.2 document type that
  // the document declares, in its canonical spelling; empty otherwise.
  std::string publicId;
  // The document starts with an element that the document type does not
  // let the parser place in an implied BODY (a list item, a table cell...):
  // the prolog then opens the BODY itself, so that the text is not lost.
  bool openBody = false;
  // A start tag has an unquoted attribute value with a "/" in it
  // (<a href=docs/intro.html>): the parser would end the value, and the
  // tag, at the "/", so it reads a copy with such values quoted.
  bool quoteValues = false;
};

// Reads the file from its current offset to its end.
InputShape sniffInput(int fd);

// The same rules over bytes in memory.
InputShape sniffBytes(std::string_view bytes);

// Copies UTF-16 text (after its byte-order mark) from `in` to `out` as
// UTF-8; an unpaired surrogate or an odd last byte becomes U+FFFD. Returns
// false on a read or write error.
bool utf16ToUtf8(int in, std::FILE* out, bool bigEndian);

// Finds, and when asked quotes, the unquoted attribute values with a "/"
// in start tags, as the bytes stream past. Comments, declarations,
// processing instructions, end tags and the content of SCRIPT and STYLE
// pass unchanged; so does everything else.
class SlashValueQuoter {
 public:
  // Appends the (quoted) text of `bytes` to `out` when `out` is not null.
  void feed(std::string_view bytes, std::string* out);
  // Ends the input: flushes a value cut off by the end of the file.
  void finish(std::string* out);
  // Whether any value needed quotes so far.
  bool found() const { return found_; }

 private:
  enum class State {
    kText,
    kTagOpen,
    kTagName,
    kBeforeAttr,
    kAttrName,
    kAfterAttrName,
    kBeforeValue,
    kQuoted,
    kUnquoted,
    kComment,
    kDeclaration,
    kRawText
  };
  void endTag();
  void endValue(std::string* out);

  State state_ = State::kText;
  std::string tagName_;  // upper-cased, for SCRIPT and STYLE
  std::string rawEnd_;   // "</SCRIPT" or "</STYLE" while in their content
  std::size_t rawMatch_ = 0;
  std::string value_;  // an unquoted value being read (when copying)
  bool valueHasSlash_ = false;
  bool valueHasDouble_ = false;  // holds a '"'
  bool valueHasSingle_ = false;  // holds a "'"
  char quote_ = 0;               // the quote of a quoted value
  int declarationLength_ = 0;    // characters after "<!" (to tell a comment)
  int dashes_ = 0;               // dashes in a row inside a comment
  bool found_ = false;
};

// Copies `in` to `out` with the unquoted "/" values quoted. Returns false
// on a read or write error.
bool quoteSlashValues(int in, std::FILE* out);

// The document type declaration put before the document: the declared
// public identifier (HTML 4.01 Transitional when none is known) with an
// internal subset that makes the head's TITLE optional, and the BODY start
// tag when the shape asks for it.
std::string prologFor(const InputShape& shape);

}  // namespace html_internal

#endif  // TAMSEL_HTML_SNIFF_H_
