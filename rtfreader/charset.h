// Character set maps: the 352 standard character names, the two charset maps
// (general text and Symbol-font text) that translate a document's text bytes
// into standard character codes, the reader of charset map files, and the
// line field scanner shared with the output map reader.
//
// A standard character code is the position of a name in the standard list:
// code 0 is "nothing" (no character, what every unmapped byte gives), code 3
// is "quotedbl", code 179 "aacute". Maps are read from data files through
// RTFOpenDataFile, lazily: "ansi-gen" / "ansi-sym" at the first byte that needs
// them, or the maps named by a charset control word. Errors inside a map file
// are fatal (RTFFatal). Process-wide state, one thread.
#pragma once

// Number of standard character names (and of output map entries).
inline constexpr int rtfStdCharCount = 352;

// The standard character code of `name` (case-sensitive), or -1 when it is not
// one of the standard names.
int RTFLookupStdChar(const char* name);

// The standard name of `code`, or nullptr when code is outside 0..351.
const char* RTFStdCharName(int code);

// Reads the charset map file `file` into the general map (csId CharSetGeneral)
// or the symbol map (CharSetSymbol): every byte not named in the file maps to
// 0. Returns 1 on success, 0 when csId is neither or the file cannot be opened.
// A malformed line (unknown name, missing value, value above 255) is a fatal
// error; a negative value is reported through RTFMessage and the line ignored.
int RTFReadCharSetMap(const char* file, int csId);

// For the current charset control word (tokenText "\ansi", "\mac", "\pc",
// "\pca"): reads "<word>-gen" into the general map and "<word>-sym" into the
// symbol map; a map that cannot be read is a fatal error.
void ReadCharSetMaps();

// The standard character code of input byte `c` in the current character set,
// loading "ansi-gen" or "ansi-sym" first if the current map is not loaded (a
// fatal error if it cannot be). Values outside 0..255 give 0.
int RTFMapChar(int c);

// Makes the symbol map current for CharSetSymbol and the general map for any
// other id, and records the id in curCharSet.
void RTFSelectCharSet(int csId);

// Start of a document: the general set is current and both maps are marked not
// loaded, so the next byte translated reads its map again.
void ResetCharSets();

// Line field scanner. FieldScanInit copies `line` (nullptr gives no fields) and
// FieldScanNext returns its fields one by one, nullptr after the last. Fields
// are separated by blanks, tabs, CRs and LFs; a field beginning with ' or "
// runs to the same quote (which is not part of it) and may hold blanks or be
// empty. The returned pointer is into the scanner's copy, valid until the next
// FieldScanInit.
void FieldScanInit(const char* line);
char* FieldScanNext();

// The escape string: when not empty its first byte is the escape byte, which
// keeps itself and the byte after it inside a field. Starts as "\". The string
// is not copied: it must stay valid while it is set (nullptr means empty), so
// a caller can save the pointer from FieldScanGetEscape and set it back.
const char* FieldScanGetEscape();
void FieldScanSetEscape(const char* escape);
