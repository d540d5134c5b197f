// The RTF control-word table: every control word and control symbol the reader
// recognises, each with a major class (what kind of word it is) and a minor
// number (which word within the class). The tokeniser classifies scanned words
// through LookupControlWord; handlers test tokens against these numbers.
//
// Building with TAMSEL_RTF_ONLY defined drops the two last destination words
// ("fchars", "lchars"), leaving 80 destination slots; the rtfreader_rtfonly
// library target does that, and a program links one target or the other.
#pragma once

// Major classes of control words (the value of tokenMajor for ClassControl).
enum RTFMajorClass : int {
  MajVersion = 0,
  MajDefFont = 1,
  MajCharSet = 2,
  MajDestination = 3,
  MajFontFamily = 4,
  MajColorName = 5,
  MajSpecialChar = 6,
  MajStyleAttr = 7,
  MajDocAttr = 8,
  MajSectAttr = 9,
  MajTableAttr = 10,
  MajParAttr = 11,
  MajCharAttr = 12,
  MajPictAttr = 13,
  MajBookmarkAttr = 14,
  MajGraphicAttr = 15,
  MajFieldAttr = 16,
  MajTocAttr = 17,
  MajPosAttr = 18,
  MajObjAttr = 19,
  MajFootnoteAttr = 20,
  MajKeyCodeAttr = 21,
  MajAssocCharAttr = 22,
  MajFontAttr = 23,
  MajFileAttr = 24,
  MajFileSource = 25,
  MajDrawAttr = 26,
  MajIndexAttr = 27,
};
inline constexpr int rtfMajorClassCount = 28;

// Number of destination handler slots (destination minors run from 0 to
// rtfMaxDestination - 1).
#ifdef TAMSEL_RTF_ONLY
inline constexpr int rtfMaxDestination = 80;
#else
inline constexpr int rtfMaxDestination = 82;
#endif

// One row of the table. rtfKHash is 0 in the built-in data and filled in by
// InitKeywordHashes.
struct RTFKey {
  const char* rtfKStr;  // the word without its backslash; a symbol's one byte
  int rtfKMajor;
  int rtfKMinor;
  int rtfKHash;
};

// The sum of the string's bytes, each taken as a signed 8-bit value.
int KeywordHash(const char* s);

// Fills in every row's hash (and the lookup index); does its work once per
// process. RTFInitReader calls it.
void InitKeywordHashes();

// Looks up a token text that starts with the backslash. Found: tokenClass
// becomes ClassControl and tokenMajor/tokenMinor the row's values. Not found:
// tokenClass becomes ClassUnknown and tokenMajor/tokenMinor are left alone.
void LookupControlWord(const char* text);

// Finds a keyword (without backslash, of length len) in the table; returns the
// row or nullptr. Works before InitKeywordHashes too (it calls it).
const RTFKey* RTFFindKey(const char* word, int len);

// The whole table, for tests and tools: rtfKeyCount rows.
extern const RTFKey* const rtfKeyTable;
extern const int rtfKeyCount;
