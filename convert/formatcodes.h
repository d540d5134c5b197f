// The format codes of the temporary text file: the escape byte 0x7F
// followed by one code byte. Everything else in the file is text, one byte
// per character, with LF line ends. The RTF writer and the HTML converter
// write these codes; the PalmDOC writer stores them like any other bytes.
//
//   code byte        meaning
//   0x20-0x7F        style byte (below): the character style from here on
//   0x80 + a         alignment: 0 left, 1 right, 2 justified, 3 centred
//   0x88             heading mark
//   0x89 / 0x8A      anchor-name open / close
//   0x8C / 0x8D      lined / plain separator
//   0x90+r 0x94+g 0x98+b   colour, 2 bits each, always all three, red first
//   0xC0 + n         left indent level n (0-15)
//   0xD0 + n         the next n (1-15) text bytes are a bookmark's text
//   0xF0 + n         first-line offset, 4-bit two's complement (-8..+7)
//
// Style byte: bit 0x01 underline, 0x02 italic, 0x04 bold, 0x08 fixed-width,
// 0x10 link (HTML) or dotted underline (RTF); bits 0x60 the size class
// (0x20 small, 0x40 normal, 0x60 large). Plain text is 0x40.
#ifndef TAMSEL_CONVERT_FORMATCODES_H_
#define TAMSEL_CONVERT_FORMATCODES_H_

#include <cstdint>

namespace fmt {

inline constexpr uint8_t kEscape = 0x7F;

inline constexpr uint8_t kAlignBase = 0x80;
inline constexpr uint8_t kHeading = 0x88;
inline constexpr uint8_t kAnchorOpen = 0x89;
inline constexpr uint8_t kAnchorClose = 0x8A;
inline constexpr uint8_t kLinedSeparator = 0x8C;
inline constexpr uint8_t kPlainSeparator = 0x8D;
inline constexpr uint8_t kRedBase = 0x90;
inline constexpr uint8_t kGreenBase = 0x94;
inline constexpr uint8_t kBlueBase = 0x98;
inline constexpr uint8_t kLeftIndentBase = 0xC0;
inline constexpr uint8_t kBookmarkBase = 0xD0;
inline constexpr uint8_t kFirstIndentBase = 0xF0;

// Alignments.
inline constexpr int kAlignLeft = 0;
inline constexpr int kAlignRight = 1;
inline constexpr int kAlignJustify = 2;
inline constexpr int kAlignCenter = 3;

// Style byte bits.
inline constexpr uint8_t kUnderline = 0x01;
inline constexpr uint8_t kItalic = 0x02;
inline constexpr uint8_t kBold = 0x04;
inline constexpr uint8_t kFixed = 0x08;
inline constexpr uint8_t kLink = 0x10;  // dotted underline on the RTF path
inline constexpr uint8_t kSizeSmall = 0x20;
inline constexpr uint8_t kSizeNormal = 0x40;
inline constexpr uint8_t kSizeLarge = 0x60;
inline constexpr uint8_t kSizeMask = 0x60;
inline constexpr uint8_t kPlainStyle = kSizeNormal;

// Code bytes, each argument masked to its width.
constexpr uint8_t alignCode(int a) { return static_cast<uint8_t>(kAlignBase + (a & 3)); }
constexpr uint8_t redCode(int r) { return static_cast<uint8_t>(kRedBase + (r & 3)); }
constexpr uint8_t greenCode(int g) { return static_cast<uint8_t>(kGreenBase + (g & 3)); }
constexpr uint8_t blueCode(int b) { return static_cast<uint8_t>(kBlueBase + (b & 3)); }
constexpr uint8_t leftIndentCode(int n) { return static_cast<uint8_t>(kLeftIndentBase + (n & 15)); }
constexpr uint8_t bookmarkCode(int n) { return static_cast<uint8_t>(kBookmarkBase + (n & 15)); }
constexpr uint8_t firstIndentCode(int n) {
  return static_cast<uint8_t>(kFirstIndentBase + (n & 15));
}

}  // namespace fmt

#endif  // TAMSEL_CONVERT_FORMATCODES_H_
