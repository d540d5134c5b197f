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
};

// Reads the file from its current offset to its end.
InputShape sniffInput(int fd);

// The same rules over bytes in memory.
InputShape sniffBytes(std::string_view bytes);

// Copies UTF-16 text (after its byte-order mark) from `in` to `out` as
// UTF-8; an unpaired surrogate or an odd last byte becomes U+FFFD. Returns
// false on a read or write error.
bool utf16ToUtf8(int in, std::FILE* out, bool bigEndian);

// The document type declaration put before the document: the declared
// public identifier (HTML 4.01 Transitional when none is known) with an
// internal subset that makes the head's TITLE optional, and the BODY start
// tag when the shape asks for it.
std::string prologFor(const InputShape& shape);

}  // namespace html_internal

#endif  // TAMSEL_HTML_SNIFF_H_
