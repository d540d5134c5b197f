// Palm text for Unicode characters, for the converters whose input arrives
// as Unicode (HTML, PDF). Characters U+0000 to U+00FF keep their byte, as
// the Palm character set agrees with Latin-1 there; every other character is
// named by its standard character name and written through the output map
// "palm-map", so that it comes out as the RTF path would write it (U+2019 as
// 0x92, U+2022 as 0x95). A character without a standard name that the Palm
// set has all the same (the euro sign as 0x80) gets its byte; any other
// character without a name or without an entry in the map becomes "?".
#ifndef TAMSEL_RTFWRITER_PALMTEXT_H_
#define TAMSEL_RTFWRITER_PALMTEXT_H_

#include <string>

// Reads "palm-map" through the reader's data-file opener into the output
// map used by appendPalmText. Returns false when it cannot be read (then
// every named character above U+00FF becomes "?").
bool loadPalmTextMap();

// Appends the Palm bytes of the character `c` to `out`.
void appendPalmText(char32_t c, std::string& out);

// The standard character code (index of its standard name) of a Unicode
// character, or 0 ("nothing") when it has none.
int standardCodeForUnicode(char32_t c);

#endif  // TAMSEL_RTFWRITER_PALMTEXT_H_
