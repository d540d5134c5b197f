// The RTF token reader: reader state, byte input with line and position
// counting, the tokeniser, the one-token push-back, the per-group charset
// stack, handler tables and dispatch, and the warning and fatal channels.
#include "rtfreader/reader.h"

#include <charconv>
#include <climits>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "rtfreader/charset.h"
#include "rtfreader/reader_internal.h"

int tokenClass = -1;
int tokenMajor = 0;
int tokenMinor = 0;
int tokenParam = NoParam;
char* tokenText = nullptr;
int tokenTextLen = 0;
int lineNumber = 0;
int linePosition = 0;
int curCharSet = CharSetGeneral;
bool rtfScanShortcuts = true;

namespace {

constexpr int kCharSetStackSize = 100;

FILE* input = nullptr;

// The reader's own input buffer. Reading a block at a time and taking bytes
// from this array keeps the per-byte cost of the tokeniser to a compare and a
// load; getc per byte cost more than the tokenising itself. The buffer is
// emptied by RTFInitReader, so a new stdin is read from its start.
constexpr std::size_t kInputBufferSize = 64 * 1024;
// Keywords are looked up where they stand in the buffer, which reads up to
// 24 bytes from a word's start: the slack keeps that inside the array.
constexpr std::size_t kInputSlack = 32;
unsigned char inputBuffer[kInputBufferSize + kInputSlack];
const unsigned char* inputPos = inputBuffer;
const unsigned char* inputEnd = inputBuffer;

// The next input byte, or EOF. Asking again after EOF asks the stream again,
// as getc would.
inline int NextInputByte() {
  if (inputPos == inputEnd) {
    std::size_t n = std::fread(inputBuffer, 1, kInputBufferSize, input);
    if (n == 0) return EOF;
    inputPos = inputBuffer;
    inputEnd = inputBuffer + n;
  }
  return *inputPos++;
}

// The pushed-back token; class -1 means none pending.
int pushedClass = -1;
int pushedMajor = 0;
int pushedMinor = 0;
int pushedParam = NoParam;
char* pushedText = nullptr;

int pendingByte = EOF;  // byte that ended a control word and begins the next token

int prevByte = EOF;    // previous byte read; EOF after reset and after end of input
bool bumpLine = true;  // the next byte read starts a new line
// Whether the shortcuts may take the next bytes straight from the buffer: no
// line change is owed and rtfScanShortcuts was on at RTFInitReader. One flag
// for both keeps the per-byte test single.
bool direct = false;

RTFFuncPtr classHandlers[rtfMaxClass];
RTFFuncPtr runTextHandler = nullptr;  // the text handler the run handler stands for
RTFTextRunFunc runHandler = nullptr;
RTFFuncPtr destHandlers[rtfMaxDestination];

RTFMessageFunc messageHandler = DefaultMessageHandler;
RTFMessageFunc fatalHandler = DefaultFatalHandler;
RTFDataFileOpener dataFileOpener = nullptr;

int charSetStack[kCharSetStackSize];
int charSetDepth = 0;

const RTFKey* parKey = nullptr;  // row that backslash-newline maps to
const RTFKey* tabKey = nullptr;  // row that a literal tab byte maps to

inline bool IsAsciiLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// Appends a byte to tokenText; bytes beyond the buffer are dropped, so a
// longer token keeps its first rtfBufSiz - 1 bytes. Returns whether it fit.
inline bool AppendTokenByte(int c) {
  if (tokenTextLen >= rtfBufSiz - 1) return false;
  tokenText[tokenTextLen++] = static_cast<char>(c);
  tokenText[tokenTextLen] = '\0';
  return true;
}

// Reads one byte, appends it to tokenText and counts lines and positions: the
// byte after CR, LF or CR LF starts a new line at position 1. The counters
// saturate rather than overflow on endless input.
[[gnu::noinline]] int ReadInputCharGeneral(bool* appended) {
  int c = NextInputByte();
  *appended = c != EOF && AppendTokenByte(c);
  bool bump = bumpLine;
  bumpLine = false;
  if (c == '\r' || c == EOF) {
    // After EOF the next byte read (if the stream has more) starts a line,
    // as the first byte of the input does.
    bumpLine = true;
  } else if (c == '\n') {
    bumpLine = true;
    if (prevByte == '\r') bump = false;
  }
  if (linePosition < INT_MAX) ++linePosition;
  if (bump) {
    if (lineNumber < INT_MAX) ++lineNumber;
    linePosition = 1;
  }
  prevByte = c;
  direct = !bumpLine && rtfScanShortcuts;
  return c;
}

// ReadInputChar with the common case in line: a buffered byte that is not a
// line end, with no line change owed, only moves the position on.
inline int ReadInputChar(bool* appended) {
  if (inputPos != inputEnd && direct) {
    const int c = *inputPos;
    if (c != '\r' && c != '\n') {
      ++inputPos;
      *appended = AppendTokenByte(c);
      if (linePosition < INT_MAX) ++linePosition;
      prevByte = c;
      return c;
    }
  }
  return ReadInputCharGeneral(appended);
}

inline int ReadInputChar() {
  bool appended;
  return ReadInputChar(&appended);
}

struct PlainTextTable {
  bool plain[256];
  constexpr PlainTextTable() : plain() {
    for (int c = 0; c < 256; ++c) plain[c] = IsPlainTextByte(static_cast<unsigned char>(c));
  }
};
constexpr PlainTextTable kPlainText;

// Saturating addition for the counters.
inline int AddCount(int count, std::size_t n) {
  return n < static_cast<std::size_t>(INT_MAX - count) ? count + static_cast<int>(n) : INT_MAX;
}

// Offers the run of text bytes at inputPos to the run handler; for use only
// when a buffered byte can be taken directly (see RTFReadDocument). When it
// takes some, the input, the counters and the current token are left exactly
// as the token-by-token route would leave them after the last byte taken.
// Returns whether it took any.
inline bool DispatchTextRun() {
  if (runHandler == nullptr || classHandlers[ClassText] != runTextHandler) return false;
  const RTFRunCodes& run = rtfReadyRunCodes;
  const int* codes = run.code;
  if (codes == nullptr || codes[*inputPos] == 0) return false;
  const std::size_t n = static_cast<std::size_t>(inputEnd - inputPos);
  const std::size_t taken = runHandler(inputPos, n, run);
  if (taken == 0) return false;
  const std::size_t k = taken < n ? taken : n;
  const unsigned char last = inputPos[k - 1];
  inputPos += k;
  tokenClass = ClassText;
  tokenMajor = last;
  tokenMinor = codes[last];
  tokenParam = NoParam;
  tokenText[0] = static_cast<char>(last);
  tokenText[1] = '\0';
  tokenTextLen = 1;
  linePosition = AddCount(linePosition, k);
  prevByte = last;
  return true;
}

// Most tokens of a document are single text bytes. When the next one is
// such a byte, with no token or byte pending and no line change owed, this
// takes it straight from the buffer and gives exactly the token, token text
// and counters the full scan would; otherwise it returns false and leaves all
// state as it was.
inline bool ScanPlainTextByte() {
  if (inputPos == inputEnd || pendingByte != EOF || !direct) return false;
  const unsigned char c = *inputPos;
  if (!kPlainText.plain[c]) return false;
  ++inputPos;
  tokenClass = ClassText;
  tokenMajor = c;
  tokenParam = NoParam;
  tokenText[0] = static_cast<char>(c);
  tokenText[1] = '\0';
  tokenTextLen = 1;
  if (linePosition < INT_MAX) ++linePosition;
  prevByte = c;
  return true;
}

// RTFMapChar for a text byte, without the call once the map in use has been
// read.
inline int MapTextByte(int c) {
  const int* map = rtfReadyCharMap;
  return map != nullptr && c >= 0 && c <= 0xFF ? map[c] : RTFMapChar(c);
}

inline void SetControl(const RTFKey* key) {
  tokenClass = ClassControl;
  tokenMajor = key->rtfKMajor;
  tokenMinor = key->rtfKMinor;
}

// Reads a control word's letters (the first is already in tokenText), looks
// it up, then reads its optional sign and digits and settles the delimiter.
// The class and parameter of a control word whose row is `key` (nullptr:
// not in the table) and whose parameter's digits are [digits, end), after a
// minus sign when `negative`. The value saturates at INT_MAX, so an absurdly
// long number gets the largest magnitude instead of wrapping.
inline void SetWordToken(const RTFKey* key, bool negative, const unsigned char* digits,
                         const unsigned char* end) {
  if (key != nullptr) {
    SetControl(key);
  } else {
    tokenClass = ClassUnknown;
  }
  if (digits == end) return;
  int64_t value = 0;
  for (const unsigned char* d = digits; d != end; ++d) {
    if (value < INT_MAX) value = value * 10 + (*d - '0');
  }
  if (value > INT_MAX) value = INT_MAX;
  tokenParam = static_cast<int>(negative ? -value : value);
}

// The delimiter after a control word: a space belongs to the word, any other
// byte begins the next token. Either way it is not part of the token text.
inline void EndControlWord() {
  bool appended;
  const int c = ReadInputChar(&appended);
  if (c == EOF) return;
  if (c != ' ') pendingByte = c;
  if (appended) tokenText[--tokenTextLen] = '\0';
}

void ScanControlWord() {
  int wordLen = 1;
  int c;
  bool appended;
  for (;;) {
    // Letters already in the buffer, with no line change owed, only need
    // appending and counting: the same effect as ReadInputChar on them.
    while (inputPos != inputEnd && direct && IsAsciiLetter(*inputPos)) {
      c = *inputPos++;
      AppendTokenByte(c);
      if (linePosition < INT_MAX) ++linePosition;
      prevByte = c;
      if (wordLen < INT_MAX) ++wordLen;
    }
    c = ReadInputChar(&appended);
    if (!IsAsciiLetter(c)) break;
    if (wordLen < INT_MAX) ++wordLen;
  }
  // The letters sit at tokenText[1 .. wordLen]; a word longer than the buffer
  // is longer than any keyword and so is simply not found.
  const RTFKey* key = nullptr;
  if (wordLen < rtfBufSiz - 1) key = RTFFindKey(tokenText + 1, wordLen);
  if (key != nullptr) {
    SetControl(key);
  } else {
    tokenClass = ClassUnknown;
  }

  bool negative = false;
  if (c == '-') {
    negative = true;
    c = ReadInputChar(&appended);
  }
  if (IsDigit(c)) {
    // Accumulate in 64 bits and saturate at INT_MAX: an absurdly long number
    // gets the largest magnitude instead of wrapping.
    int64_t value = 0;
    while (IsDigit(c)) {
      if (value < INT_MAX) value = value * 10 + (c - '0');
      c = ReadInputChar(&appended);
    }
    if (value > INT_MAX) value = INT_MAX;
    tokenParam = static_cast<int>(negative ? -value : value);
  }
  if (c == EOF) return;
  if (c != ' ') pendingByte = c;
  if (appended) tokenText[--tokenTextLen] = '\0';
}

// The rest of a control word after its backslash, taken from the buffer in
// one go: its letters, parameter and delimiter, when they are all buffered
// and the token text has room (a line end as delimiter is read the general
// way, which counts the line). Same token, text, counters and pending byte as
// ScanControlWord after reading the first letter; returns false, having
// changed nothing, otherwise.
inline bool ScanWholeControlWord() {
  if (!direct) return false;
  const unsigned char* const p = inputPos;  // the first letter
  const unsigned char* const e = inputEnd;
  const unsigned char* q = p;
  while (q != e && IsAsciiLetter(*q)) ++q;
  const unsigned char* const wordEnd = q;
  if (wordEnd == p) return false;
  const bool negative = q != e && *q == '-';
  if (negative) ++q;
  const unsigned char* const digits = q;
  while (q != e && IsDigit(*q)) ++q;
  if (q == e) return false;
  const int delimiter = *q;
  const std::size_t n = static_cast<std::size_t>(q - p);
  // The byte-by-byte scan appends the delimiter too before taking it off.
  if (static_cast<std::size_t>(tokenTextLen) + n + 1 > rtfBufSiz - 1) return false;

  char* const text = tokenText;
  const int len = tokenTextLen;
  // Most words and parameters fit 16 bytes: one fixed-size copy (the input
  // buffer's slack and the token text's size allow it; what lands after the
  // word is overwritten by the terminator or lies beyond it).
  constexpr std::size_t kShortCopy = 16;
  static_assert(kShortCopy <= kInputSlack && kShortCopy + 2 < rtfBufSiz);
  if (n <= kShortCopy && static_cast<std::size_t>(len) + kShortCopy < rtfBufSiz) {
    std::memcpy(text + len, p, kShortCopy);
  } else {
    std::memcpy(text + len, p, n);
  }
  text[len + static_cast<int>(n)] = '\0';
  tokenTextLen = len + static_cast<int>(n);
  const RTFKey* key =
      FindKeyInBuffer(reinterpret_cast<const char*>(p), static_cast<int>(wordEnd - p));
  SetWordToken(key, negative, digits, q);
  if (delimiter == '\r' || delimiter == '\n') {
    linePosition = AddCount(linePosition, n);
    prevByte = q[-1];
    inputPos = q;
    EndControlWord();
    return true;
  }
  // The word and its delimiter have been read; a space belongs to the word.
  linePosition = AddCount(linePosition, n + 1);
  prevByte = delimiter;
  inputPos = q + 1;
  if (delimiter != ' ') pendingByte = delimiter;
  return true;
}

void RTFScanToken() {
  tokenClass = ClassUnknown;
  tokenParam = NoParam;
  tokenText[0] = '\0';
  tokenTextLen = 0;

  int c;
  if (pendingByte != EOF) {
    c = pendingByte;
    pendingByte = EOF;
    AppendTokenByte(c);
  } else {
    c = ReadInputChar();
    if (c == EOF) {
      tokenClass = ClassEOF;
      return;
    }
  }

  switch (c) {
    case '{':
      tokenClass = ClassGroup;
      tokenMajor = GroupBegin;
      return;
    case '}':
      tokenClass = ClassGroup;
      tokenMajor = GroupEnd;
      return;
    case '\t':
      SetControl(tabKey);
      return;
    case '\\':
      if (ScanWholeControlWord()) return;
      break;
    default:
      tokenClass = ClassText;
      tokenMajor = c;
      return;
  }

  c = ReadInputChar();
  if (c == EOF) return;  // a lone backslash at the end: ClassUnknown
  if (IsAsciiLetter(c)) {
    ScanControlWord();
    return;
  }
  switch (c) {
    case '\'': {
      int hi = ReadInputChar();
      if (hi == EOF) return;
      int lo = ReadInputChar();
      if (lo == EOF) return;
      tokenClass = ClassText;
      tokenMajor = 16 * RTFHexDigitValue(hi) + RTFHexDigitValue(lo);
      return;
    }
    case ':':
    case '{':
    case '}':
    case '\\':
      tokenClass = ClassText;
      tokenMajor = c;
      return;
    case '\n':
    case '\r':
      SetControl(parKey);
      return;
    default: {
      char symbol = static_cast<char>(c);
      const RTFKey* key = RTFFindKey(&symbol, 1);
      if (key != nullptr) SetControl(key);
      return;
    }
  }
}

// Switches the charset when "\f" names a font of the font table: a font whose
// name begins with "Symbol" selects the symbol set, any other the general set.
void SwitchFontCharSet() {
  FontEntry* font = RTFFindFont(tokenParam);
  if (font == nullptr) return;
  bool symbol = font->name != nullptr && std::strncmp(font->name, "Symbol", 6) == 0;
  curCharSet = symbol ? CharSetSymbol : CharSetGeneral;
  RTFSelectCharSet(curCharSet);
}

// Reads the next token (the pushed-back one if pending) and applies the
// reader's own reactions: text mapping, charset words, font switches and the
// charset stack on braces. Its fatal messages name it "_RTFGetToken"; the C++
// name avoids an identifier reserved to the implementation.
[[gnu::noinline]] void GetToken() {
  if (pushedClass >= 0) {
    tokenClass = pushedClass;
    tokenMajor = pushedMajor;
    tokenMinor = pushedMinor;
    tokenParam = pushedParam;
    std::memcpy(tokenText, pushedText, rtfBufSiz);
    tokenTextLen = static_cast<int>(std::strlen(tokenText));
    pushedClass = -1;
    return;
  }
  RTFScanToken();
  switch (tokenClass) {
    case ClassText:
      tokenMinor = MapTextByte(tokenMajor);
      return;
    case ClassControl:
      if (tokenMajor == MajCharSet) {
        ReadCharSetMaps();
      } else if (tokenMajor == MajCharAttr && tokenMinor == 10) {
        SwitchFontCharSet();
      }
      return;
    case ClassGroup:
      if (tokenMajor == GroupBegin) {
        if (charSetDepth >= kCharSetStackSize) RTFFatal("_RTFGetToken: stack overflow");
        charSetStack[charSetDepth++] = curCharSet;
      } else {
        if (charSetDepth <= 0) RTFFatal("_RTFGetToken: stack underflow");
        curCharSet = charSetStack[--charSetDepth];
        RTFSelectCharSet(curCharSet);
      }
      return;
    default:
      return;
  }
}

void EnsureTextBuffers() {
  if (tokenText != nullptr) return;
  char* text = static_cast<char*>(std::malloc(rtfBufSiz));
  char* pushed = static_cast<char*>(std::malloc(rtfBufSiz));
  if (text == nullptr || pushed == nullptr) {
    std::free(text);
    std::free(pushed);
    RTFFatal("Cannot allocate text buffers.");
  }
  text[0] = '\0';
  pushed[0] = '\0';
  tokenText = text;
  pushedText = pushed;
  tokenTextLen = 0;
}

}  // namespace

void RTFInitReader() {
  input = stdin;
  inputPos = inputEnd = inputBuffer;
  EnsureTextBuffers();
  InitKeywordHashes();
  parKey = RTFFindKey("par", 3);
  tabKey = RTFFindKey("tab", 3);

  for (RTFFuncPtr& h : classHandlers) h = nullptr;
  runTextHandler = nullptr;
  runHandler = nullptr;
  for (RTFFuncPtr& h : destHandlers) h = nullptr;
  RTFSetDestHandler(0, ReadFontTbl);
  RTFSetDestHandler(6, ReadColorTbl);
  RTFSetDestHandler(7, ReadStyleSheet);
  RTFSetDestHandler(10, SkipDestination);
  RTFSetDestHandler(44, SkipDestination);
  RTFSetDestHandler(45, SkipDestination);

  RTFFreeTables();

  tokenClass = -1;
  pushedClass = -1;
  pendingByte = EOF;
  lineNumber = 0;
  linePosition = 0;
  prevByte = EOF;
  bumpLine = true;  // the first byte starts line 1
  direct = false;

  ResetCharSets();
  curCharSet = CharSetGeneral;
  charSetDepth = 0;
}

void RTFReadDocument() {
  for (;;) {
    // RTFNextToken and RTFDispatchToken in one. A buffered byte that can be
    // taken directly is either the start of a run of plain text, which goes
    // to the run handler in one call, or a single text byte (never a
    // destination); other tokens take the general route.
    if (pushedClass < 0 && pendingByte == EOF && direct && inputPos != inputEnd) {
      if (DispatchTextRun()) continue;
      if (ScanPlainTextByte()) {
        tokenMinor = MapTextByte(tokenMajor);
        if (tokenMajor == 0) continue;  // dropped, as RTFNextToken drops it
        if (RTFFuncPtr handler = classHandlers[ClassText]) handler();
        continue;
      }
    }
    GetToken();
    if (tokenClass == ClassText && (tokenMajor == '\n' || tokenMajor == '\r' || tokenMajor == 0)) {
      continue;  // dropped, as RTFNextToken drops them
    }
    if (tokenClass == ClassEOF) break;
    RTFDispatchToken();
  }
}

int RTFNextToken() {
  for (;;) {
    // The common single text byte is taken here, so that only other tokens
    // pay for the call into the full scan.
    if (pushedClass < 0 && ScanPlainTextByte()) {
      tokenMinor = MapTextByte(tokenMajor);
      if (tokenMajor != 0) break;
      continue;
    }
    GetToken();
    if (tokenClass != ClassText) break;
    if (tokenMajor != '\n' && tokenMajor != '\r' && tokenMajor != 0) break;
  }
  return tokenClass;
}

void RTFDispatchToken() {
  if (tokenClass < 0 || tokenClass >= rtfMaxClass) {
    RTFFatal("Unknown class %d: %s (reader malfunction)", tokenClass,
             tokenText != nullptr ? tokenText : "");
  }
  if (tokenClass == ClassControl && tokenMajor == MajDestination) {
    RTFFuncPtr dest = RTFGetDestHandler(tokenMinor);
    if (dest != nullptr) {
      dest();
      return;
    }
  }
  RTFFuncPtr handler = classHandlers[tokenClass];
  if (handler != nullptr) handler();
}

void RTFSkipToGroupEnd() {
  int level = 1;
  while (RTFNextToken() != ClassEOF) {
    if (tokenClass != ClassGroup) continue;
    if (tokenMajor == GroupBegin) {
      ++level;
    } else if (--level < 1) {
      break;
    }
  }
}

void RTFPushBackToken() {
  if (pushedClass >= 0) RTFFatal("cannot unget two tokens");
  if (tokenClass < 0) RTFFatal("no token to unget");
  pushedClass = tokenClass;
  pushedMajor = tokenMajor;
  pushedMinor = tokenMinor;
  pushedParam = tokenParam;
  std::memcpy(pushedText, tokenText, rtfBufSiz);
}

void RTFSynthesizeToken(int cls, int major, int minor, int param, const char* word) {
  EnsureTextBuffers();
  tokenClass = cls;
  tokenMajor = major;
  tokenMinor = minor;
  tokenParam = param;
  // The word and the parameter in decimal, cut to the buffer; formatted by
  // hand, since style expansion synthesises a token for every based-on link.
  std::size_t n = 0;
  for (const char* w = word; *w != '\0' && n < rtfBufSiz - 1; ++w) tokenText[n++] = *w;
  if (param != NoParam) {
    char digits[16];
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, param);
    for (const char* d = digits; d != r.ptr && n < rtfBufSiz - 1; ++d) tokenText[n++] = *d;
  }
  tokenText[n] = '\0';
  tokenTextLen = static_cast<int>(n);
}

void RTFSetClassHandler(int cls, RTFFuncPtr handler) {
  if (cls >= 0 && cls < rtfMaxClass) classHandlers[cls] = handler;
}

void RTFSetTextRunHandler(RTFFuncPtr textHandler, RTFTextRunFunc handler) {
  runTextHandler = textHandler;
  runHandler = handler;
}

RTFFuncPtr RTFGetClassHandler(int cls) {
  return cls >= 0 && cls < rtfMaxClass ? classHandlers[cls] : nullptr;
}

void RTFSetDestHandler(int dest, RTFFuncPtr handler) {
  if (dest >= 0 && dest < rtfMaxDestination) destHandlers[dest] = handler;
}

RTFFuncPtr RTFGetDestHandler(int dest) {
  return dest >= 0 && dest < rtfMaxDestination ? destHandlers[dest] : nullptr;
}

bool RTFCheckClassMajor(int cls, int major) { return tokenClass == cls && tokenMajor == major; }

bool RTFCheckClassMajorMinor(int cls, int major, int minor) {
  return tokenClass == cls && tokenMajor == major && tokenMinor == minor;
}

bool RTFCheckMajorMinor(int major, int minor) { return tokenMajor == major && tokenMinor == minor; }

int RTFHexDigitValue(int c) {
  if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
  if (IsDigit(c)) return c - '0';
  return c - 87;
}

void RTFSetMessageHandler(RTFMessageFunc handler) {
  messageHandler = handler != nullptr ? handler : DefaultMessageHandler;
}

void RTFSetFatalHandler(RTFMessageFunc handler) {
  fatalHandler = handler != nullptr ? handler : DefaultFatalHandler;
}

void DefaultMessageHandler(const char* text) { std::fprintf(stderr, "%s", text); }

void DefaultFatalHandler(const char* text) {
  std::fprintf(stderr, "%s", text);
  std::exit(1);
}

void RTFSetDataFileOpener(RTFDataFileOpener opener) { dataFileOpener = opener; }

FILE* RTFOpenDataFile(const char* name, const char* mode) {
  return dataFileOpener != nullptr ? dataFileOpener(name, mode) : nullptr;
}

void RTFMessage(const char* fmt, ...) {
  char buf[rtfBufSiz];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  messageHandler(buf);
}

void RTFFatal(const char* fmt, ...) {
  // Room for a full message, its line feed and the position line with a full
  // token text, so that neither part is cut.
  char buf[2 * rtfBufSiz + 128];
  va_list args;
  va_start(args, fmt);
  int n = std::vsnprintf(buf, rtfBufSiz, fmt, args);
  va_end(args);
  if (n < 0) n = 0;
  if (n > rtfBufSiz - 1) n = rtfBufSiz - 1;
  buf[n++] = '\n';
  buf[n] = '\0';
  if (prevByte != EOF && tokenText != nullptr) {
    std::snprintf(buf + n, sizeof buf - n,
                  "Last token read was \"%s\" near line %ld, position %d.\n", tokenText,
                  static_cast<long>(lineNumber), linePosition);
  }
  fatalHandler(buf);
  // A fatal handler must not return; end the process if this one did.
  std::exit(1);
}
