// The process-wide RTF reader: it tokenises RTF from the standard input stream,
// classifies control words through the control-word table, maps text bytes to
// standard character codes through the charset maps, reads the font, colour and
// style tables itself, and hands every other token to installed handlers.
//
// One reader per process, one thread. Call order for a document: install the
// fatal handler and data file opener, point stdin at the RTF file,
// RTFInitReader(), install class handlers, RTFReadDocument().
#pragma once

#include <cstddef>
#include <cstdio>

#include "rtfreader/controlwords.h"

// Token classes (tokenClass).
enum RTFTokenClass : int {
  ClassUnknown = 0,  // control word/symbol not in the table, or cut-short escape
  ClassGroup = 1,    // "{" or "}": tokenMajor is GroupBegin or GroupEnd
  ClassText = 2,     // one text byte: tokenMajor the byte, tokenMinor its std code
  ClassControl = 3,  // control word/symbol found in the table
  ClassEOF = 4,      // end of input
};
inline constexpr int rtfMaxClass = 5;

enum RTFGroupKind : int { GroupBegin = 0, GroupEnd = 1 };

// tokenParam of a token without a numeric parameter.
inline constexpr int NoParam = -1000000;

// Size of the token text buffers and of formatted messages (with the NUL).
inline constexpr int rtfBufSiz = 1024;

// Character set ids.
enum RTFCharSetId : int { CharSetGeneral = 0, CharSetSymbol = 1 };

// The current token, read directly by every handler. tokenText is a
// rtfBufSiz-byte NUL-terminated buffer (nullptr before the first
// RTFInitReader); a longer token is cut to rtfBufSiz - 1 bytes.
extern int tokenClass;  // -1 before the first token of a document
extern int tokenMajor;
extern int tokenMinor;
extern int tokenParam;
extern char* tokenText;
extern int tokenTextLen;

// Position of the last byte read: line from 1, position within the line from 1.
extern int lineNumber;
extern int linePosition;

// The current charset id (CharSetGeneral or CharSetSymbol). The charset code
// (RTFSelectCharSet, ResetCharSets) sets it; the tokeniser saves and restores
// it on group boundaries.
extern int curCharSet;

using RTFFuncPtr = void (*)();
using RTFMessageFunc = void (*)(const char* text);
using RTFDataFileOpener = FILE* (*)(const char* name, const char* mode);

// Resets the reader for a new document (input = stdin, handlers emptied and the
// reader's own destination readers installed, tables freed, counters reset,
// charsets reset).
void RTFInitReader();
// REQUIRES for the reading operations below: RTFInitReader has run.

// Reads and dispatches tokens up to end of input (which is not dispatched).
void RTFReadDocument();
// Returns the class of the next token; drops text bytes 10, 13 and 0.
int RTFNextToken();
// Routes the current token to its destination or class handler.
void RTFDispatchToken();
// Drops tokens up to the "}" closing the current group (left current), or EOF.
void RTFSkipToGroupEnd();
// Makes the next token read the current one again (only one at a time).
void RTFPushBackToken();
// Sets the current token; tokenText becomes word, or word and param ("%s%d").
void RTFSynthesizeToken(int cls, int major, int minor, int param, const char* word);

void RTFSetClassHandler(int cls, RTFFuncPtr handler);
RTFFuncPtr RTFGetClassHandler(int cls);

// Per byte value, the byte's standard character code when the byte is a
// whole text token by itself (no brace, backslash, tab, CR, LF or NUL)
// mapped to a code other than 0, else 0. `version` differs whenever the
// contents may differ (another map, or a map read again), so what a handler
// derives from a table stays good while the version is the same.
struct RTFRunCodes {
  const int* code;
  unsigned long version;
};

// A faster way for a text handler to take plain text: RTFReadDocument hands
// it the buffered input at the current position with the run codes of the
// character set in use. It handles a prefix of bytes whose codes are not 0
// exactly as `textHandler` would handle them one token at a time and returns
// the prefix's length (0 to n); the reader makes the last byte handled the
// current token and goes on as usual. Used only while `textHandler` is the
// ClassText handler; RTFInitReader removes it.
using RTFTextRunFunc = std::size_t (*)(const unsigned char* text, std::size_t n,
                                       const RTFRunCodes& codes);
void RTFSetTextRunHandler(RTFFuncPtr textHandler, RTFTextRunFunc runHandler);
void RTFSetDestHandler(int dest, RTFFuncPtr handler);
RTFFuncPtr RTFGetDestHandler(int dest);

bool RTFCheckClassMajor(int cls, int major);
bool RTFCheckClassMajorMinor(int cls, int major, int minor);
bool RTFCheckMajorMinor(int major, int minor);

// A decimal digit gives 0..9; any other byte (capitals lowered first) gives its
// code minus 87, so a..f give 10..15 (no rejection of other letters).
int RTFHexDigitValue(int c);

// Handlers of the two error channels; nullptr restores the default. A fatal
// handler must not return (it may throw or exit).
void RTFSetMessageHandler(RTFMessageFunc handler);
void RTFSetFatalHandler(RTFMessageFunc handler);
void DefaultMessageHandler(const char* text);
void DefaultFatalHandler(const char* text);

// The opener of data files (charset maps, output map); survives RTFInitReader.
void RTFSetDataFileOpener(RTFDataFileOpener opener);
// Opens a data file through the installed opener; nullptr without one.
FILE* RTFOpenDataFile(const char* name, const char* mode);

// Warning channel: formats (printf-style, cut to rtfBufSiz - 1 bytes) and
// passes the text to the message handler; reading goes on.
void RTFMessage(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Fatal channel: formats, appends "\n" and, while a document is being read, a
// "Last token read was ..." line, and calls the fatal handler. Never returns:
// if the handler returns, the process exits with status 1.
void RTFFatal(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// ---- Tables read from the document (owned by the reader, freed by the next
// RTFInitReader). Each list has the entry read last at its head.

struct FontEntry {
  char* name;     // font name, or nullptr
  char* altName;  // never filled (nested groups in an entry are dropped)
  int number;     // from \f, -1 when not given
  int family;     // minor of the font family word (fnil 0 .. fbidi 7)
  int charset;    // \fcharset
  int pitch;      // \fprq
  int type;       // \ftnil or \fttruetype parameter
  int codePage;   // \cpg
  FontEntry* next;
};

struct ColorEntry {
  int number;  // position in the table, from 0
  int red;     // -1 when not given
  int green;
  int blue;
  ColorEntry* next;
};

enum RTFStyleKind : int { StyleParagraph = 0, StyleCharacter = 1, StyleSection = 2 };
// basedOn value of a style based on no style.
inline constexpr int StyleNone = 222;

struct StyleElement {
  int cls;
  int major;
  int minor;
  int param;
  char* text;          // copy of the token text
  StyleElement* next;  // document order
  int textLength;      // strlen(text), so that replaying the style need not count it
};

struct StyleEntry {
  char* name;
  int kind;                // RTFStyleKind
  int additive;            // 1 when \additive occurs
  int number;              // from \s, \cs or \ds; -1 when not given
  int basedOn;             // \sbasedon; StyleNone by default
  int nextPar;             // \snext; defaults to the style's own number
  StyleElement* elements;  // formatting tokens of the definition, in order
  int expanding;           // set while RTFApplyStyle replays this style
  StyleEntry* next;
};

// Entries by number; -1 gives the newest entry. nullptr when none.
FontEntry* RTFFindFont(int number);
ColorEntry* RTFFindColor(int number);
StyleEntry* RTFFindStyle(int number);
// Replays the style (based-on chain as \s tokens, then its elements) through
// RTFDispatchToken and returns its name; nullptr for -1 or an unknown number.
const char* RTFApplyStyle(int number);

// The reader's own destination handlers (installed by RTFInitReader).
void ReadFontTbl();
void ReadColorTbl();
void ReadStyleSheet();
void SkipDestination();
