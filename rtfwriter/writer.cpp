// The RTF text writer's handlers and state.
//
// Paragraph formatting (alignment, indents) is written at once when it
// changes and restored by codes written at a group's end; character style and
// colour are written lazily, in front of the next text, so that a run of
// groups that change nothing visible costs nothing.
#include "rtfwriter/writer.h"

#include <strings.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "convert/formatcodes.h"
#include "rtfreader/charset.h"
#include "rtfreader/controlwords.h"
#include "rtfreader/reader.h"
#include "rtfwriter/outputmap.h"

namespace {

constexpr int kMaxLevels = 512;
// Collection buffers: bytes beyond these sizes are dropped.
constexpr int kNumberTextCap = 63;
constexpr int kBookmarkTextCap = 255;
constexpr int kBookmarkMaxCount = 15;  // text bytes one bookmark mark can name

// The formatting state of one group level.
struct WriterLevel {
  int styleChanged;
  int firstIndent;  // 4-bit two's complement, stored 0..15
  int leftIndent;   // 0..15
  int spaceBefore;  // extra line ends
  int spaceAfter;
  uint8_t styleByte;
  uint8_t alignment;
  int capsOn;
  int separatorAtEnd;
  int colourChanged;
  int colourRed, colourGreen, colourBlue;
};

// What a control word does; looked up by [major][minor].
enum Action : uint8_t {
  kNone,
  // destinations
  kDropGroup,
  kPnText,
  kBkmkStart,
  kBkmkEnd,
  kFootnote,
  // special characters
  kCell,
  kRow,
  kPar,
  kSectPage,
  kLine,
  kTab,
  kDash,
  kSpace,
  kBullet,
  kLQuote,
  kRQuote,
  kLDblQuote,
  kRDblQuote,
  kOptDest,
  // document and table words
  kDocTemp,
  kTrowd,
  // paragraph words
  kPard,
  kParStyle,
  kAlignLeft,
  kAlignRight,
  kAlignJustify,
  kAlignCenter,
  kFirstIndent,
  kLeftIndent,
  kSpaceBefore,
  kSpaceAfter,
  kCapsToggle,  // \caps, \scaps, \pncaps, \pnscaps
  // character words
  kPlain,
  kBold,
  kItalic,
  kUnderline,
  kDottedUnderline,
  kUnderlineNone,
  kFont,
  kFontSize,
  kColour,
  kCharStyle,
  // font words
  kPitch,
};

constexpr int kMaxMinor = 128;

struct WordAction {
  const char* word;
  int major;
  Action action;
};

constexpr WordAction kWordActions[] = {
    // Destinations whose text is not body text.
    {"revtbl", MajDestination, kDropGroup},
    {"template", MajDestination, kDropGroup},
    {"header", MajDestination, kDropGroup},
    {"footer", MajDestination, kDropGroup},
    {"pn", MajDestination, kDropGroup},
    {"pntxta", MajDestination, kDropGroup},
    {"pntxtb", MajDestination, kDropGroup},
    {"fldinst", MajDestination, kDropGroup},
    {"datafield", MajDestination, kDropGroup},
    {"xe", MajDestination, kDropGroup},
    {"txe", MajDestination, kDropGroup},
    {"rxe", MajDestination, kDropGroup},
    {"shpgrp", MajDestination, kDropGroup},
    {"docvar", MajDestination, kDropGroup},
    {"listtable", MajDestination, kDropGroup},
    {"listoverridetable", MajDestination, kDropGroup},
    {"shp", MajDestination, kDropGroup},
    {"fchars", MajDestination, kDropGroup},
    {"lchars", MajDestination, kDropGroup},
    {"pntext", MajDestination, kPnText},
    {"bkmkstart", MajDestination, kBkmkStart},
    {"bkmkend", MajDestination, kBkmkEnd},
    {"footnote", MajDestination, kFootnote},
    // Special characters.
    {"cell", MajSpecialChar, kCell},
    {"row", MajSpecialChar, kRow},
    {"par", MajSpecialChar, kPar},  // also backslash-LF and backslash-CR
    {"\n", MajSpecialChar, kPar},
    {"\r", MajSpecialChar, kPar},
    {"sect", MajSpecialChar, kSectPage},
    {"page", MajSpecialChar, kSectPage},
    {"line", MajSpecialChar, kLine},
    {"tab", MajSpecialChar, kTab},
    {"emdash", MajSpecialChar, kDash},
    {"endash", MajSpecialChar, kDash},
    {"_", MajSpecialChar, kDash},
    {"emspace", MajSpecialChar, kSpace},
    {"enspace", MajSpecialChar, kSpace},
    {"~", MajSpecialChar, kSpace},
    {"bullet", MajSpecialChar, kBullet},
    {"lquote", MajSpecialChar, kLQuote},
    {"rquote", MajSpecialChar, kRQuote},
    {"ldblquote", MajSpecialChar, kLDblQuote},
    {"rdblquote", MajSpecialChar, kRDblQuote},
    {"*", MajSpecialChar, kOptDest},
    // Document and table words.
    {"doctemp", MajDocAttr, kDocTemp},
    {"trowd", MajTableAttr, kTrowd},
    // Paragraph words.
    {"pard", MajParAttr, kPard},
    {"s", MajParAttr, kParStyle},
    {"ql", MajParAttr, kAlignLeft},
    {"qr", MajParAttr, kAlignRight},
    {"qj", MajParAttr, kAlignJustify},
    {"qc", MajParAttr, kAlignCenter},
    {"fi", MajParAttr, kFirstIndent},
    {"li", MajParAttr, kLeftIndent},
    {"sb", MajParAttr, kSpaceBefore},
    {"sa", MajParAttr, kSpaceAfter},
    {"pncaps", MajParAttr, kCapsToggle},
    {"pnscaps", MajParAttr, kCapsToggle},
    // Character words.
    {"plain", MajCharAttr, kPlain},
    {"b", MajCharAttr, kBold},
    {"i", MajCharAttr, kItalic},
    {"ul", MajCharAttr, kUnderline},
    {"uldb", MajCharAttr, kUnderline},
    {"uld", MajCharAttr, kDottedUnderline},
    {"ulnone", MajCharAttr, kUnderlineNone},
    {"caps", MajCharAttr, kCapsToggle},
    {"scaps", MajCharAttr, kCapsToggle},
    {"f", MajCharAttr, kFont},
    {"fs", MajCharAttr, kFontSize},
    {"cf", MajCharAttr, kColour},
    {"cs", MajCharAttr, kCharStyle},
    // Font words.
    {"fprq", MajFontAttr, kPitch},
};

using ActionTable = std::array<std::array<Action, kMaxMinor>, rtfMajorClassCount>;

// Built once from the control-word table, so the writer names words, not
// their numbers.
const ActionTable& actionTable() {
  static const ActionTable table = [] {
    ActionTable t{};
    for (const WordAction& w : kWordActions) {
      const RTFKey* key = RTFFindKey(w.word, static_cast<int>(std::strlen(w.word)));
      if (key == nullptr || key->rtfKMajor != w.major) continue;
      if (key->rtfKMinor < 0 || key->rtfKMinor >= kMaxMinor) continue;
      t[w.major][key->rtfKMinor] = w.action;
    }
    return t;
  }();
  return table;
}

// Where an optional-destination marker stands: the writer drops a group
// that begins with \* followed by a control word it does not know.
enum OptDestState : uint8_t { kOptNone, kOptAfterBrace, kOptAfterStar };

struct WriterState {
  std::array<WriterLevel, kMaxLevels> levels;
  int levelDepth;
  uint8_t lastStyleWritten;
  int defaultFontNumber;

  uint8_t numberText[kNumberTextCap];
  int inNumberText;
  int numberTextPending;
  int numberTextLen;

  uint8_t bookmarkText[kBookmarkTextCap];
  int inBookmark;
  int bookmarkLen;
  int bookmarkCount;

  OptDestState optDest;
};

WriterState state;
OutputMap outputMap;

// Per standard character code, the byte its output-map entry consists of, or
// -1 when the entry is missing, empty or longer than one byte. Nearly every
// text byte maps to exactly one byte; this dense table gives that byte with
// one load instead of following the map's string.
std::array<int16_t, rtfStdCharCount> singleByteOutput = [] {
  std::array<int16_t, rtfStdCharCount> t;
  t.fill(-1);  // no entries until TextWriterInit reads the map
  return t;
}();

void buildSingleByteOutput() {
  for (int code = 0; code < rtfStdCharCount; ++code) {
    const std::string* entry = outputMap.find(code);
    singleByteOutput[code] =
        entry != nullptr && entry->size() == 1 ? static_cast<uint8_t>((*entry)[0]) : -1;
  }
}

FILE* output = nullptr;

// Plain text (TextWriterSetPlain): no format code is written. A heading
// mark or a separator instead asks for a line end in front of the next
// byte, unless that byte is one or the text already stands at a line start,
// so that text the code kept apart (a footnote, table cells) stays apart.
bool plainText = false;
bool breakPending = false;
uint8_t lastFlushed = '\n';  // the last byte handed to the stream; a new file starts a line

void resetState() {
  std::memset(&state, 0, sizeof state);
  state.defaultFontNumber = -1;
  state.optDest = kOptNone;
}

WriterLevel& cur() { return state.levels[state.levelDepth]; }

// ---- Output.

// Bytes are collected here and handed to the stream in large blocks: one
// stream call per text token would cost more than the rest of the writer.
constexpr std::size_t kOutBufSize = 1 << 16;
uint8_t outBuf[kOutBufSize];
std::size_t outLen = 0;

void flushOutput() {
  if (outLen > 0) lastFlushed = outBuf[outLen - 1];
  if (output != nullptr && outLen > 0) std::fwrite(outBuf, 1, outLen, output);
  outLen = 0;
}

void putRawByte(uint8_t b) {
  if (outLen == kOutBufSize) flushOutput();
  outBuf[outLen++] = b;
}

// The byte path of plain text: a pending break becomes a line end where the
// text needs one, and a text byte 0x7F (DEL, which readers show as a stray
// mark or take for the start of a code) is left out. Kept out of line so
// that the default path stays small.
[[gnu::noinline]] void putPlainBytes(const uint8_t* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const uint8_t b = p[i];
    if (b == fmt::kEscape) continue;
    if (breakPending) {
      breakPending = false;
      const uint8_t last = outLen > 0 ? outBuf[outLen - 1] : lastFlushed;
      if (b != '\n' && last != '\n') putRawByte('\n');
    }
    putRawByte(b);
  }
}

void putByte(uint8_t b) {
  if (plainText) {
    putPlainBytes(&b, 1);
    return;
  }
  putRawByte(b);
}

void putBytes(const void* data, std::size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  if (plainText) {
    putPlainBytes(p, n);
    return;
  }
  if (n <= kOutBufSize - outLen) {  // the common case: it fits
    for (std::size_t i = 0; i < n; ++i) outBuf[outLen + i] = p[i];
    outLen += n;
    return;
  }
  while (n > 0) {
    if (outLen == kOutBufSize) flushOutput();
    const std::size_t k = n < kOutBufSize - outLen ? n : kOutBufSize - outLen;
    std::memcpy(outBuf + outLen, p, k);
    outLen += k;
    p += k;
    n -= k;
  }
}

void putCode(uint8_t code) {
  if (plainText) {
    if (code == fmt::kHeading || code == fmt::kLinedSeparator || code == fmt::kPlainSeparator) {
      breakPending = true;
    }
    return;
  }
  putRawByte(fmt::kEscape);
  putRawByte(code);
}

void putLineEnds(int n) {
  for (int i = 0; i < n; ++i) putByte('\n');
}

// ---- The recurring steps.

void FlushNumberText() {
  if (!state.numberTextPending) return;
  state.numberTextPending = 0;
  putBytes(state.numberText, static_cast<std::size_t>(state.numberTextLen));
}

void EmitPendingStyle() {
  WriterLevel& lv = cur();
  if (lv.styleChanged && lv.styleByte != state.lastStyleWritten) {
    putCode(lv.styleByte);
    lv.styleChanged = 0;
    state.lastStyleWritten = lv.styleByte;
  }
}

void EmitPendingColour() {
  WriterLevel& lv = cur();
  if (!lv.colourChanged) return;
  putCode(fmt::redCode(lv.colourRed));
  putCode(fmt::greenCode(lv.colourGreen));
  putCode(fmt::blueCode(lv.colourBlue));
  lv.colourChanged = 0;
}

// Appends to the number text what still fits; the rest is dropped.
void appendNumberText(const uint8_t* data, std::size_t n) {
  const std::size_t room = static_cast<std::size_t>(kNumberTextCap - state.numberTextLen);
  if (n > room) n = room;
  std::memcpy(state.numberText + state.numberTextLen, data, n);
  state.numberTextLen += static_cast<int>(n);
}

// Appends to the bookmark text what still fits; `text` bytes count towards
// the bookmark's length, format codes do not.
void appendBookmarkText(const uint8_t* data, std::size_t n, bool text) {
  const std::size_t room = static_cast<std::size_t>(kBookmarkTextCap - state.bookmarkLen);
  if (n > room) n = room;
  std::memcpy(state.bookmarkText + state.bookmarkLen, data, n);
  state.bookmarkLen += static_cast<int>(n);
  if (text) state.bookmarkCount += static_cast<int>(n);
}

void clearBookmark() {
  state.inBookmark = 0;
  state.bookmarkLen = 0;
  state.bookmarkCount = 0;
}

// Writes the collected bookmark text behind its mark, which names at most 15
// text bytes (a longer collection, from number text, goes on as plain text).
// Collected style codes without any text are still written, because
// lastStyleWritten already counts them as written.
void writeBookmark() {
  const int count = state.bookmarkCount;
  if (count > 0) putCode(fmt::bookmarkCode(count < kBookmarkMaxCount ? count : kBookmarkMaxCount));
  putBytes(state.bookmarkText, static_cast<std::size_t>(state.bookmarkLen));
  clearBookmark();
}

// A byte that a control word produces (tab, dash, quote, bullet).
void PutWriterChar(uint8_t c) {
  if (state.inNumberText) {
    appendNumberText(&c, 1);
    return;
  }
  FlushNumberText();
  EmitPendingStyle();
  EmitPendingColour();
  putByte(c);
}

// ---- Group handling.

void dropGroup() {
  RTFSkipToGroupEnd();
  RTFDispatchToken();
}

void WriteGroupToken() {
  if (tokenMajor == GroupBegin) {
    state.optDest = kOptAfterBrace;
    if (state.levelDepth >= kMaxLevels - 1) return;
    WriterLevel& below = cur();
    ++state.levelDepth;
    WriterLevel& lv = cur();
    lv = below;
    below.styleChanged = 0;
    below.colourChanged = 0;
    lv.separatorAtEnd = 0;
    return;
  }
  state.optDest = kOptNone;
  if (state.levelDepth == 0) return;
  const WriterLevel closed = cur();
  if (closed.separatorAtEnd) putCode(fmt::kLinedSeparator);
  --state.levelDepth;
  WriterLevel& lv = cur();
  if (lv.firstIndent != closed.firstIndent) putCode(fmt::firstIndentCode(lv.firstIndent));
  if (lv.leftIndent != closed.leftIndent) putCode(fmt::leftIndentCode(lv.leftIndent));
  if (lv.alignment != closed.alignment) putCode(fmt::alignCode(lv.alignment));
  state.inNumberText = 0;
  lv.styleChanged = 1;
  if (lv.colourRed != closed.colourRed || lv.colourGreen != closed.colourGreen ||
      lv.colourBlue != closed.colourBlue) {
    lv.colourChanged = 1;
  }
}

// ---- Text.

// Every case of a text token: number and bookmark collection, plain text,
// bytes without a one-byte map entry. Out of line, so that the common case
// in WriteTextToken stays a short function.
[[gnu::noinline]] void writeTextGeneral() {
  WriterLevel& lv = cur();
  const int input = tokenMajor & 0xFF;
  uint8_t c = static_cast<uint8_t>(input);
  if (lv.capsOn && c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 'a' + 'A');

  const std::string* entry = tokenMinor != 0 ? outputMap.find(tokenMinor) : nullptr;
  // A text byte 0x7F would start a format code and swallow the byte after
  // it; the character (DEL) has nothing to show, so it is left out.
  if (entry == nullptr && c == fmt::kEscape) return;
  const uint8_t* s = entry != nullptr ? reinterpret_cast<const uint8_t*>(entry->data()) : &c;
  const std::size_t sLen = entry != nullptr ? entry->size() : 1;

  // Body text, the common case, with the pending-state checks in line.
  if (!state.inNumberText && !state.inBookmark) {
    if (state.numberTextPending) FlushNumberText();
    if (lv.styleChanged) EmitPendingStyle();
    if (lv.colourChanged) EmitPendingColour();
    if (sLen == 1 && !plainText) {
      putRawByte(*s);
    } else {
      putBytes(s, sLen);
    }
    return;
  }

  // A middle dot in number or bookmark text is a list bullet.
  static constexpr uint8_t kBullet = 0x95;
  const bool asBullet = input == 0xB7;

  if (state.inNumberText) {
    if (asBullet) {
      appendNumberText(&kBullet, 1);
    } else {
      appendNumberText(s, sLen);
    }
    return;
  }
  // Collecting bookmark text.
  if (state.numberTextPending) {
    state.numberTextPending = 0;
    appendBookmarkText(state.numberText, static_cast<std::size_t>(state.numberTextLen), true);
  }
  // A style code goes in whole or stays pending; plain text has none.
  if (!plainText && lv.styleChanged && lv.styleByte != state.lastStyleWritten &&
      state.bookmarkLen + 2 <= kBookmarkTextCap) {
    const uint8_t code[2] = {fmt::kEscape, lv.styleByte};
    appendBookmarkText(code, 2, false);
    lv.styleChanged = 0;
    state.lastStyleWritten = lv.styleByte;
  }
  if (asBullet) {
    appendBookmarkText(&kBullet, 1, true);
  } else {
    appendBookmarkText(s, sLen, true);
  }
  // A full buffer ends the bookmark too, so its text is never lost.
  if (state.bookmarkCount >= kBookmarkMaxCount || state.bookmarkLen >= kBookmarkTextCap) {
    writeBookmark();
  }
}

void WriteTextToken() {
  state.optDest = kOptNone;
  // The common case: body text in the default mode whose map entry is one
  // byte (with an entry, caps and the DEL rule do not apply), with nothing
  // pending in front of it and room in the output buffer. Anything else
  // takes the general path, which gives the same result in every case; this
  // one makes no call, so it needs no stack frame.
  const int code = tokenMinor;
  if (!state.inNumberText && !state.inBookmark && !plainText && code > 0 &&
      code < rtfStdCharCount) {
    const int out = singleByteOutput[code];
    const WriterLevel& lv = cur();
    if (out >= 0 && !state.numberTextPending && !lv.colourChanged &&
        !(lv.styleChanged && lv.styleByte != state.lastStyleWritten) && outLen < kOutBufSize) {
      outBuf[outLen++] = static_cast<uint8_t>(out);
      return;
    }
  }
  writeTextGeneral();
}

// Per input byte, the output byte (or -1 for the general path), made from
// the reader's run codes and the one-byte output entries; rebuilt when either
// changes.
std::array<int16_t, 256> runOutput;
unsigned long runOutputVersion = 0;  // version of the run codes it was made from; 0: none

// A run of plain text bytes (see RTFSetTextRunHandler): while nothing is
// pending and every byte's map entry is one byte, the bytes go straight into
// the output buffer, as WriteTextToken's common case would write them one at
// a time. Stops at the first byte that needs the general path.
std::size_t WriteTextRun(const unsigned char* text, std::size_t n, const RTFRunCodes& codes) {
  const WriterLevel& lv = cur();
  if (state.inNumberText || state.inBookmark || plainText || state.numberTextPending ||
      lv.colourChanged || (lv.styleChanged && lv.styleByte != state.lastStyleWritten)) {
    return 0;
  }
  if (runOutputVersion != codes.version || codes.version == 0) {
    for (int c = 0; c < 256; ++c) {
      const int code = codes.code[c];
      runOutput[c] = code > 0 && code < rtfStdCharCount ? singleByteOutput[code] : -1;
    }
    runOutputVersion = codes.version;
  }
  std::size_t i = 0;
  while (i < n) {
    if (outLen == kOutBufSize) flushOutput();
    const std::size_t stop = n - i < kOutBufSize - outLen ? n : i + (kOutBufSize - outLen);
    uint8_t* out = outBuf + outLen;
    const std::size_t from = i;
    for (; i < stop; ++i) {
      const int b = runOutput[text[i]];
      if (b < 0) break;
      *out++ = static_cast<uint8_t>(b);
    }
    outLen += i - from;
    if (i < stop) break;
  }
  if (i > 0) state.optDest = kOptNone;
  return i;
}

// ---- Control words.

// The on/off rule of toggle words: off when the word's text ends in "0".
bool toggleOn() { return !(tokenTextLen > 0 && tokenText[tokenTextLen - 1] == '0'); }

void setStyleBit(uint8_t bit, bool on) {
  WriterLevel& lv = cur();
  lv.styleByte = static_cast<uint8_t>(on ? (lv.styleByte | bit) : (lv.styleByte & ~bit));
  lv.styleChanged = 1;
}

// What CheckFixedWidthFont found for font numbers 0 to 255 (-1: not yet
// looked up), for the font list that began with `head`. A font table read
// later puts its entries in front and may hide an earlier font of the same
// number, so a new head empties the cache; TextWriterInit empties it too.
struct FixedWidthCache {
  const FontEntry* head = nullptr;
  std::array<int8_t, 256> fixed;
  FixedWidthCache() { fixed.fill(-1); }
};
FixedWidthCache fixedWidthCache;

void CheckFixedWidthFont(int number) {
  FixedWidthCache& cache = fixedWidthCache;
  const FontEntry* head = RTFFindFont(-1);
  if (head != cache.head) {
    cache.head = head;
    cache.fixed.fill(-1);
  }
  const bool cacheable = number >= 0 && number < static_cast<int>(cache.fixed.size());
  if (cacheable && cache.fixed[number] >= 0) {
    setStyleBit(fmt::kFixed, cache.fixed[number] == 1);
    return;
  }
  const FontEntry* font = RTFFindFont(number);
  if (font == nullptr) return;  // not cached: a later table may define it
  constexpr int kModernFamily = 3;
  const bool fixed =
      font->family == kModernFamily || (font->name != nullptr && font->name[0] != '\0' &&
                                        (std::strstr(font->name, "ourier") != nullptr ||
                                         std::strstr(font->name, "ypewriter") != nullptr));
  if (cacheable) cache.fixed[number] = fixed ? 1 : 0;
  setStyleBit(fmt::kFixed, fixed);
}

void CheckHeadingStyle(const char* name) {
  if (name != nullptr && strncasecmp(name, "heading", 7) == 0) putCode(fmt::kHeading);
}

void ResetParFormat() {
  WriterLevel& lv = cur();
  if (lv.firstIndent != 0) putCode(fmt::firstIndentCode(0));
  lv.firstIndent = 0;
  if (lv.leftIndent != 0) putCode(fmt::leftIndentCode(0));
  lv.leftIndent = 0;
  lv.spaceBefore = 0;
  lv.spaceAfter = 0;
  if (lv.alignment != 0) putCode(fmt::alignCode(0));
  lv.alignment = 0;
  lv.capsOn = 0;
}

// Twips to eighths of an inch, halves rounded away from zero: first twice the
// value (sixteenths), then halved.
long long sixteenths(int twips) { return static_cast<long long>(twips) * 16 / 1440; }

void setFirstIndent(int p) {
  long long t = sixteenths(p);
  if (t % 2 != 0) t += t >= 0 ? 1 : -1;
  long long v = t / 2;
  if (v > 7) {
    v = 7;
  } else if (v < 0) {
    v = (v < -8 ? -8 : v) + 16;
  }
  cur().firstIndent = static_cast<int>(v);
  putCode(fmt::firstIndentCode(static_cast<int>(v)));
}

void setLeftIndent(int p) {
  long long t = sixteenths(p);
  if (t % 2 != 0) t += 1;
  long long v = t / 2;
  if (v < 0) v = 0;
  if (v > 15) v = 15;
  cur().leftIndent = static_cast<int>(v);
  putCode(fmt::leftIndentCode(static_cast<int>(v)));
}

// Paragraph spacing in whole lines of 240 twips.
int spacingLines(int twips) { return static_cast<int>(static_cast<long long>(twips) * 6 / 1440); }

void paragraphEnd() {
  const WriterLevel& lv = cur();
  putLineEnds(1);
  putLineEnds(lv.spaceAfter);
  putLineEnds(lv.spaceBefore);
}

void setAlignment(uint8_t a) {
  cur().alignment = a;
  putCode(fmt::alignCode(a));
}

void setColour(int number) {
  const ColorEntry* colour = RTFFindColor(number);
  if (colour == nullptr) return;
  WriterLevel& lv = cur();
  lv.colourRed = colour->red / 65;
  lv.colourGreen = colour->green / 65;
  lv.colourBlue = colour->blue / 65;
  lv.colourChanged = 1;
}

void setSizeClass(int halfPoints) {
  WriterLevel& lv = cur();
  const uint8_t size = halfPoints < 20   ? fmt::kSizeSmall
                       : halfPoints < 28 ? fmt::kSizeNormal
                                         : fmt::kSizeLarge;
  lv.styleByte = static_cast<uint8_t>((lv.styleByte & ~fmt::kSizeMask) | size);
  lv.styleChanged = 1;
}

void beginNumberText() {
  state.numberTextPending = 1;
  state.inNumberText = 1;
  state.numberTextLen = 0;
}

void beginBookmark() {
  if (!state.inBookmark) {
    clearBookmark();
    state.inBookmark = 1;
  }
  dropGroup();
}

void endBookmark() {
  if (state.inBookmark) writeBookmark();
  dropGroup();
}

void WriteControlToken() {
  const OptDestState optDest = state.optDest;
  state.optDest = kOptNone;
  const int major = tokenMajor;
  const int p = tokenParam;
  if (major == MajDefFont) {
    state.defaultFontNumber = p;
    return;
  }
  if (major < 0 || major >= rtfMajorClassCount || tokenMinor < 0 || tokenMinor >= kMaxMinor) {
    return;
  }
  switch (actionTable()[major][tokenMinor]) {
    case kNone:
      return;
    case kDropGroup:
      dropGroup();
      return;
    case kPnText:
      beginNumberText();
      return;
    case kBkmkStart:
      beginBookmark();
      return;
    case kBkmkEnd:
      endBookmark();
      return;
    case kFootnote:
      cur().separatorAtEnd = 1;
      putCode(fmt::kLinedSeparator);
      PutWriterChar(0xB6);
      return;
    case kCell:
      FlushNumberText();
      EmitPendingStyle();
      EmitPendingColour();
      paragraphEnd();
      putCode(fmt::kLinedSeparator);
      return;
    case kRow:
    case kTrowd:
      putCode(fmt::kLinedSeparator);
      return;
    case kPar:
      EmitPendingStyle();
      EmitPendingColour();
      paragraphEnd();
      state.numberTextPending = 0;
      return;
    case kSectPage:
      FlushNumberText();
      EmitPendingStyle();
      EmitPendingColour();
      putLineEnds(1);
      return;
    case kLine:
      EmitPendingStyle();
      EmitPendingColour();
      putLineEnds(1);
      return;
    case kTab:
      PutWriterChar(0x09);
      return;
    case kDash:
      PutWriterChar('-');
      return;
    case kSpace:
      PutWriterChar(' ');
      return;
    case kBullet:
      PutWriterChar(0x95);
      return;
    case kLQuote:
      PutWriterChar(0x91);
      return;
    case kRQuote:
      PutWriterChar(0x92);
      return;
    case kLDblQuote:
      PutWriterChar(0x93);
      return;
    case kRDblQuote:
      PutWriterChar(0x94);
      return;
    case kOptDest:
      if (optDest == kOptAfterBrace) state.optDest = kOptAfterStar;
      return;
    case kDocTemp:
      dropGroup();
      return;
    case kPard:
      ResetParFormat();
      return;
    case kParStyle:
    case kCharStyle:
      // Replaying the style dispatches other tokens: take the number first.
      CheckHeadingStyle(RTFApplyStyle(p));
      return;
    case kAlignLeft:
      setAlignment(fmt::kAlignLeft);
      return;
    case kAlignRight:
      setAlignment(fmt::kAlignRight);
      return;
    case kAlignJustify:
      setAlignment(fmt::kAlignJustify);
      return;
    case kAlignCenter:
      setAlignment(fmt::kAlignCenter);
      return;
    case kFirstIndent:
      setFirstIndent(p);
      return;
    case kLeftIndent:
      setLeftIndent(p);
      return;
    case kSpaceBefore:
      cur().spaceBefore = spacingLines(p);
      return;
    case kSpaceAfter:
      cur().spaceAfter = spacingLines(p);
      return;
    case kCapsToggle:
      cur().capsOn = toggleOn() ? 1 : 0;
      return;
    case kPlain:
      cur().styleByte = fmt::kPlainStyle;
      cur().capsOn = 0;
      cur().styleChanged = 1;
      if (state.defaultFontNumber != -1) CheckFixedWidthFont(state.defaultFontNumber);
      return;
    case kBold:
      setStyleBit(fmt::kBold, toggleOn());
      return;
    case kItalic:
      setStyleBit(fmt::kItalic, toggleOn());
      return;
    case kUnderline:
      setStyleBit(fmt::kUnderline, toggleOn());
      return;
    case kDottedUnderline:
      setStyleBit(fmt::kLink, toggleOn());
      return;
    case kUnderlineNone:
      setStyleBit(fmt::kUnderline, false);
      return;
    case kFont:
      CheckFixedWidthFont(p);
      return;
    case kFontSize:
      setSizeClass(p);
      return;
    case kColour:
      setColour(p);
      return;
    case kPitch:
      setStyleBit(fmt::kFixed, p == 1);
      return;
  }
}

// An unknown control word: dropped, and with it the whole group when the
// group opened with \* (RTF's marker for destinations a reader may skip).
void IgnoreUnknownToken() {
  const OptDestState optDest = state.optDest;
  state.optDest = kOptNone;
  if (optDest == kOptAfterStar) dropGroup();
}

}  // namespace

void TextWriterFinish() {
  // Bookmark text whose end never came is document text all the same.
  if (state.inBookmark) writeBookmark();
  flushOutput();
}

void TextWriterSetOutput(FILE* out) {
  flushOutput();
  output = out;
}

void TextWriterSetPlain(bool plain) { plainText = plain; }

int TextWriterInit() {
  outLen = 0;  // TextWriterSetOutput has handed over what an earlier run left
  lastFlushed = '\n';
  breakPending = false;
  resetState();
  fixedWidthCache = FixedWidthCache();  // the reader freed the last document's fonts
  RTFSetClassHandler(ClassUnknown, IgnoreUnknownToken);
  RTFSetClassHandler(ClassGroup, WriteGroupToken);
  RTFSetClassHandler(ClassText, WriteTextToken);
  RTFSetTextRunHandler(WriteTextToken, WriteTextRun);
  RTFSetClassHandler(ClassControl, WriteControlToken);

  WriterLevel& lv = cur();
  lv.styleByte = fmt::kPlainStyle;
  lv.styleChanged = 1;
  lv.separatorAtEnd = 0;
  ResetParFormat();
  EmitPendingStyle();
  EmitPendingColour();

  const int mapRead = RTFReadOutputMap("palm-map", outputMap, 1);
  buildSingleByteOutput();  // also when the map is missing (and so emptied)
  runOutputVersion = 0;
  if (mapRead == 0) {
    std::fputs("Can't read out map!\n", stderr);
    return 0;
  }
  return 1;
}
