// Decoding follows the well-formed byte sequences of Unicode's table 3-7:
// the second byte's range depends on the first (E0 needs A0..BF to exclude
// overlong forms, ED needs 80..9F to exclude surrogates, F0 needs 90..BF,
// F4 needs 80..8F to stay within U+10FFFF), so an invalid sequence is found
// at its first wrong byte and that byte is decoded afresh.
#include "pdf/utf8.h"

void Utf8Decoder::decode(std::string_view bytes, std::u32string& out) {
  for (const char ch : bytes) {
    const auto b = static_cast<std::uint8_t>(ch);
    if (needed_ > 0) {
      if (b >= lower_ && b <= upper_) {
        code_ = (code_ << 6) | (b & 0x3F);
        lower_ = 0x80;
        upper_ = 0xBF;
        if (--needed_ == 0) out.push_back(code_);
        continue;
      }
      // The sequence ends before it is complete; `b` starts afresh.
      out.push_back(kReplacement);
      needed_ = 0;
      lower_ = 0x80;
      upper_ = 0xBF;
    }
    if (b < 0x80) {
      out.push_back(b);
    } else if (b >= 0xC2 && b <= 0xDF) {
      code_ = b & 0x1F;
      needed_ = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      code_ = b & 0x0F;
      needed_ = 2;
      if (b == 0xE0) lower_ = 0xA0;
      if (b == 0xED) upper_ = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      code_ = b & 0x07;
      needed_ = 3;
      if (b == 0xF0) lower_ = 0x90;
      if (b == 0xF4) upper_ = 0x8F;
    } else {
      out.push_back(kReplacement);  // 80..C1, F5..FF never start a character
    }
  }
}

void Utf8Decoder::finish(std::u32string& out) {
  if (needed_ > 0) out.push_back(kReplacement);
  needed_ = 0;
  lower_ = 0x80;
  upper_ = 0xBF;
}
