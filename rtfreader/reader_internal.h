// Hooks shared between the reader's own source files; not for other modules.
#pragma once

// Frees the font, colour and style lists (part of RTFInitReader).
void RTFFreeTables();

// The byte-to-standard-code map of the character set in use once it has been
// read, else nullptr. Text bytes are translated through it directly (what
// RTFMapChar returns for a byte 0 to 255) and through RTFMapChar while it is
// nullptr, which reads the map first.
extern const int* rtfReadyCharMap;
