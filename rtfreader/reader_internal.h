// Hooks shared between the reader's own source files; not for other modules.
#pragma once

#include "rtfreader/reader.h"

// Frees the font, colour and style lists (part of RTFInitReader).
void RTFFreeTables();

// The byte-to-standard-code map of the character set in use once it has been
// read, else nullptr. Text bytes are translated through it directly (what
// RTFMapChar returns for a byte 0 to 255) and through RTFMapChar while it is
// nullptr, which reads the map first.
extern const int* rtfReadyCharMap;

// Bytes that are a whole text token by themselves and leave the line count
// alone: everything except the braces, the backslash, tab, CR and LF.
constexpr bool IsPlainTextByte(unsigned char c) {
  return c != '{' && c != '}' && c != '\\' && c != '\t' && c != '\r' && c != '\n';
}

// Alongside rtfReadyCharMap: the run codes of the map in use (code is
// nullptr while rtfReadyCharMap is).
extern RTFRunCodes rtfReadyRunCodes;

// RTFFindKey for a word inside a buffer that can be read at least 24 bytes
// from the word's start (the bytes after the word do not matter).
const RTFKey* FindKeyInBuffer(const char* word, int len);

// Whether the reader takes its shortcuts: whole tokens, control words and
// runs of text taken from the input buffer at once. Off, every byte goes the
// general way one at a time, with the same tokens, texts and counters; tests
// compare the two. A change takes effect at the next RTFInitReader.
extern bool rtfScanShortcuts;
