// A streaming UTF-8 decoder for the text the PDF library writes. Input may
// arrive in pieces that split a character; malformed input never stops the
// decoding: each maximal ill-formed subsequence (a stray continuation byte,
// a sequence cut short, an overlong form, a surrogate, a value above
// U+10FFFF) becomes one U+FFFD and decoding resumes at the next byte.
#ifndef TAMSEL_PDF_UTF8_H_
#define TAMSEL_PDF_UTF8_H_

#include <cstdint>
#include <string>
#include <string_view>

class Utf8Decoder {
 public:
  // The character written for malformed input.
  static constexpr char32_t kReplacement = 0xFFFD;

  // Appends the characters completed by `bytes` to `out`; an unfinished
  // sequence at the end is kept for the next call.
  void decode(std::string_view bytes, std::u32string& out);

  // Ends the input: an unfinished sequence becomes one U+FFFD.
  void finish(std::u32string& out);

 private:
  char32_t code_ = 0;
  int needed_ = 0;                            // continuation bytes still expected
  std::uint8_t lower_ = 0x80, upper_ = 0xBF;  // allowed range of the next one
};

#endif  // TAMSEL_PDF_UTF8_H_
