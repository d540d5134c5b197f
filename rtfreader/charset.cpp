// Character set maps: the standard character names, the general and symbol
// maps with their lazy loading, the charset map file reader and the line field
// scanner.
#include "rtfreader/charset.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "rtfreader/reader.h"
#include "rtfreader/reader_internal.h"

// The map in use when it has been read (see reader_internal.h); nullptr
// while it still has to be read.
const int* rtfReadyCharMap = nullptr;
RTFRunCodes rtfReadyRunCodes = {nullptr, 0};

namespace {

// The standard character names; a name's position is its code. Codes 1..95
// follow printable ASCII, then Latin text characters, Greek and the signs of
// the Symbol font. tools/gen_maps.py reads this list from between the markers.
// std-names-begin
// clang-format off
constexpr const char* kStdCharNames[rtfStdCharCount] = {
    // 0..15
    "nothing", "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand",
    "quoteright", "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period",
    // 16..31
    "slash", "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine",
    "colon", "semicolon", "less", "equal", "greater",
    // 32..47
    "question", "at", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N",
    // 48..63
    "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "bracketleft", "backslash",
    "bracketright", "asciicircum",
    // 64..79
    "underscore", "quoteleft", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n",
    // 80..95
    "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "braceleft", "bar", "braceright",
    "asciitilde",
    // 96..111
    "exclamdown", "cent", "sterling", "fraction", "yen", "florin", "section", "currency",
    "quotedblleft", "guillemotleft", "guilsinglleft", "guilsinglright", "fi", "fl", "endash",
    "dagger",
    // 112..127
    "daggerdbl", "periodcentered", "paragraph", "bullet", "quotesinglbase", "quotedblbase",
    "quotedblright", "guillemotright", "ellipsis", "perthousand", "questiondown", "grave", "acute",
    "circumflex", "tilde", "macron",
    // 128..143
    "breve", "dotaccent", "dieresis", "ring", "cedilla", "hungarumlaut", "ogonek", "caron",
    "emdash", "AE", "ordfeminine", "Lslash", "Oslash", "OE", "ordmasculine", "ae",
    // 144..159
    "dotlessi", "lslash", "oslash", "oe", "germandbls", "Aacute", "Acircumflex", "Adieresis",
    "Agrave", "Aring", "Atilde", "Ccedilla", "Eacute", "Ecircumflex", "Edieresis", "Egrave",
    // 160..175
    "Eth", "Iacute", "Icircumflex", "Idieresis", "Igrave", "Ntilde", "Oacute", "Ocircumflex",
    "Odieresis", "Ograve", "Otilde", "Scaron", "Thorn", "Uacute", "Ucircumflex", "Udieresis",
    // 176..191
    "Ugrave", "Yacute", "Ydieresis", "aacute", "acircumflex", "adieresis", "agrave", "aring",
    "atilde", "brokenbar", "ccedilla", "copyright", "degree", "divide", "eacute", "ecircumflex",
    // 192..207
    "edieresis", "egrave", "eth", "iacute", "icircumflex", "idieresis", "igrave", "logicalnot",
    "minus", "multiply", "ntilde", "oacute", "ocircumflex", "odieresis", "ograve", "onehalf",
    // 208..223
    "onequarter", "onesuperior", "otilde", "plusminus", "registered", "thorn", "threequarters",
    "threesuperior", "trademark", "twosuperior", "uacute", "ucircumflex", "udieresis", "ugrave",
    "yacute", "ydieresis",
    // 224..239
    "Alpha", "Beta", "Chi", "Delta", "Epsilon", "Phi", "Gamma", "Eta", "Iota", "Kappa", "Lambda",
    "Mu", "Nu", "Omicron", "Pi", "Theta",
    // 240..255
    "Rho", "Sigma", "Tau", "Upsilon", "varUpsilon", "Omega", "Xi", "Psi", "Zeta", "alpha", "beta",
    "chi", "delta", "epsilon", "phi", "varphi",
    // 256..271
    "gamma", "eta", "iota", "kappa", "lambda", "mu", "nu", "omicron", "pi", "varpi", "theta",
    "vartheta", "rho", "sigma", "varsigma", "tau",
    // 272..287
    "upsilon", "omega", "xi", "psi", "zeta", "nobrkspace", "nobrkhyphen", "lessequal",
    "greaterequal", "infinity", "integral", "notequal", "radical", "radicalex", "approxequal",
    "apple",
    // 288..303
    "partialdiff", "opthyphen", "formula", "lozenge", "universal", "existential", "suchthat",
    "congruent", "therefore", "perpendicular", "minute", "club", "diamond", "heart", "spade",
    "arrowboth",
    // 304..319
    "arrowleft", "arrowup", "arrowright", "arrowdown", "second", "proportional", "equivalence",
    "arrowvertex", "arrowhorizex", "carriagereturn", "aleph", "Ifraktur", "Rfraktur", "weierstrass",
    "circlemultiply", "circleplus",
    // 320..335
    "emptyset", "intersection", "union", "propersuperset", "reflexsuperset", "notsubset",
    "propersubset", "reflexsubset", "element", "notelement", "angle", "gradient", "product",
    "logicaland", "logicalor", "arrowdblboth",
    // 336..351
    "arrowdblleft", "arrowdblup", "arrowdblright", "arrowdbldown", "angleleft", "registersans",
    "copyrightsans", "trademarksans", "angleright", "mathplus", "mathminus", "mathasterisk",
    "mathnumbersign", "dotmath", "mathequal", "mathtilde",
};
// clang-format on
// std-names-end

constexpr int kMapSize = 256;
constexpr const char* kReadCharSetMap = "RTFReadCharSetMap";

// The two maps, indexed by input byte; entries are standard character codes.
int genCharMap[kMapSize];
int symCharMap[kMapSize];
bool haveGenCharSet = false;
bool haveSymCharSet = false;
int* curCharMap = genCharMap;
// The run codes of each map (see rtfReadyRunCodes), made when it is read,
// and their versions, each new one taken from the count of maps read.
int genRunCodes[kMapSize];
int symRunCodes[kMapSize];
unsigned long genRunVersion = 0;
unsigned long symRunVersion = 0;
unsigned long mapsRead = 0;

// Keeps rtfReadyCharMap and rtfReadyRunCodes in step with the map in use and
// its loaded flag.
void RefreshReadyCharMap() {
  const bool symbol = curCharMap == symCharMap;
  const bool loaded = symbol ? haveSymCharSet : haveGenCharSet;
  rtfReadyCharMap = loaded ? curCharMap : nullptr;
  if (!loaded) {
    rtfReadyRunCodes = {nullptr, 0};
  } else if (symbol) {
    rtfReadyRunCodes = {symRunCodes, symRunVersion};
  } else {
    rtfReadyRunCodes = {genRunCodes, genRunVersion};
  }
}

// Line field scanner state: a private copy of the line and the scan position.
char* scanLine = nullptr;
char* scanPos = nullptr;
const char* scanEscape = "\\";

bool IsFieldDelimiter(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Restores the scanner's escape string and closes the map file however the
// read ends, also when a fatal handler unwinds (tests install one that throws).
class MapFileGuard {
 public:
  explicit MapFileGuard(FILE* f) : file_(f), savedEscape_(FieldScanGetEscape()) {
    FieldScanSetEscape("");
  }
  ~MapFileGuard() {
    FieldScanSetEscape(savedEscape_);
    std::fclose(file_);
  }
  MapFileGuard(const MapFileGuard&) = delete;
  MapFileGuard& operator=(const MapFileGuard&) = delete;

 private:
  FILE* file_;
  const char* savedEscape_;
};

// The byte value of a map line's second field. A one-byte field is that byte;
// a longer one is a number, base 16 after "0x" or "0X", else base 10, each
// byte adding its RTFHexDigitValue. The value saturates at the int range, so
// an endless run of digits stays "too high" instead of overflowing.
int CharSetFieldValue(const char* field) {
  const std::size_t len = std::strlen(field);
  if (len == 1) return static_cast<unsigned char>(field[0]);
  int base = 10;
  const char* p = field;
  if (field[0] == '0' && (field[1] == 'x' || field[1] == 'X')) {
    base = 16;
    p += 2;
  }
  std::int64_t value = 0;
  for (; *p != '\0'; ++p) {
    value = value * base + RTFHexDigitValue(static_cast<unsigned char>(*p));
    if (value > INT_MAX) value = INT_MAX;
    if (value < INT_MIN) value = INT_MIN;
  }
  return static_cast<int>(value);
}

}  // namespace

int RTFLookupStdChar(const char* name) {
  if (name == nullptr) return -1;
  // Every line of every map file names a character, so the names are
  // searched in an index sorted by name rather than one by one. The sort is
  // stable: should a name occur twice, its lowest code is found, as a scan
  // from the start would find it.
  static const std::array<int16_t, rtfStdCharCount> byName = [] {
    std::array<int16_t, rtfStdCharCount> index;
    for (int i = 0; i < rtfStdCharCount; ++i) index[i] = static_cast<int16_t>(i);
    std::stable_sort(index.begin(), index.end(), [](int16_t a, int16_t b) {
      return std::strcmp(kStdCharNames[a], kStdCharNames[b]) < 0;
    });
    return index;
  }();
  const auto it = std::lower_bound(
      byName.begin(), byName.end(), name,
      [](int16_t code, const char* key) { return std::strcmp(kStdCharNames[code], key) < 0; });
  if (it == byName.end() || std::strcmp(kStdCharNames[*it], name) != 0) return -1;
  return *it;
}

const char* RTFStdCharName(int code) {
  if (code < 0 || code >= rtfStdCharCount) return nullptr;
  return kStdCharNames[code];
}

int RTFReadCharSetMap(const char* file, int csId) {
  int* map = nullptr;
  bool* loaded = nullptr;
  switch (csId) {
    case CharSetGeneral:
      map = genCharMap;
      loaded = &haveGenCharSet;
      break;
    case CharSetSymbol:
      map = symCharMap;
      loaded = &haveSymCharSet;
      break;
    default:
      return 0;
  }
  FILE* f = RTFOpenDataFile(file, "r");
  if (f == nullptr) return 0;

  // Cleared first and marked loaded only at the end: a read stopped by a fatal
  // error never leaves a half-read map that counts as loaded.
  *loaded = false;
  RefreshReadyCharMap();
  std::memset(map, 0, sizeof(int) * kMapSize);
  {
    MapFileGuard guard(f);
    char buf[rtfBufSiz];
    // A line longer than the buffer arrives in pieces, each parsed as a line.
    while (std::fgets(buf, sizeof buf, f) != nullptr) {
      if (buf[0] == '#') continue;
      FieldScanInit(buf);
      const char* name = FieldScanNext();
      if (name == nullptr) continue;
      const int code = RTFLookupStdChar(name);
      if (code < 0) RTFFatal("%s: unknown character name: %s", kReadCharSetMap, name);
      const char* field = FieldScanNext();
      if (field == nullptr) {
        RTFFatal("%s: malformed charset map line for character %s", kReadCharSetMap, name);
      }
      const int value = CharSetFieldValue(field);
      if (value >= kMapSize) {
        RTFMessage("%s: character value %d for %s too high\n", kReadCharSetMap, value, name);
        RTFFatal("maximum value is %d", kMapSize - 1);
      }
      if (value < 0) {
        // Possible only with bytes that are not digits (a minus sign, say);
        // such a line names no byte, so it is reported and skipped.
        RTFMessage("%s: character value %d for %s too low, line ignored\n", kReadCharSetMap, value,
                   name);
        continue;
      }
      map[value] = code;
    }
  }
  FieldScanInit(nullptr);
  int* runCodes = map == genCharMap ? genRunCodes : symRunCodes;
  for (int c = 0; c < kMapSize; ++c) {
    runCodes[c] = c != 0 && IsPlainTextByte(static_cast<unsigned char>(c)) ? map[c] : 0;
  }
  (map == genCharMap ? genRunVersion : symRunVersion) = ++mapsRead;
  *loaded = true;
  RefreshReadyCharMap();
  return 1;
}

void ReadCharSetMaps() {
  // The word as read, without its backslash (a parameter stays in it).
  const char* word = tokenText != nullptr ? tokenText : "";
  if (word[0] == '\\') ++word;
  char file[rtfBufSiz + 8];
  std::snprintf(file, sizeof file, "%s-gen", word);
  if (RTFReadCharSetMap(file, CharSetGeneral) == 0) {
    RTFFatal("ReadCharSetMaps: Cannot read charset map %s", file);
  }
  std::snprintf(file, sizeof file, "%s-sym", word);
  if (RTFReadCharSetMap(file, CharSetSymbol) == 0) {
    RTFFatal("ReadCharSetMaps: Cannot read charset map %s", file);
  }
}

int RTFMapChar(int c) {
  // The map to load is decided by the map in use, so that no byte is ever
  // translated with a map that was not read.
  if (curCharMap == symCharMap) {
    if (!haveSymCharSet && RTFReadCharSetMap("ansi-sym", CharSetSymbol) == 0) {
      RTFFatal("RTFMapChar: cannot read ansi-sym");
    }
  } else if (!haveGenCharSet && RTFReadCharSetMap("ansi-gen", CharSetGeneral) == 0) {
    RTFFatal("RTFMapChar: cannot read ansi-gen");
  }
  if (c < 0 || c >= kMapSize) return 0;
  return curCharMap[c];
}

void RTFSelectCharSet(int csId) {
  curCharMap = csId == CharSetSymbol ? symCharMap : genCharMap;
  curCharSet = csId;
  RefreshReadyCharMap();
}

void ResetCharSets() {
  haveGenCharSet = false;
  haveSymCharSet = false;
  RTFSelectCharSet(CharSetGeneral);
}

void FieldScanInit(const char* line) {
  std::free(scanLine);
  scanLine = nullptr;
  scanPos = nullptr;
  if (line == nullptr) return;
  const std::size_t len = std::strlen(line);
  scanLine = static_cast<char*>(std::malloc(len + 1));
  if (scanLine == nullptr) return;
  std::memcpy(scanLine, line, len + 1);
  scanPos = scanLine;
  while (IsFieldDelimiter(*scanPos)) ++scanPos;
}

char* FieldScanNext() {
  if (scanPos == nullptr) return nullptr;
  char* p = scanPos;
  char quote = '\0';
  if (*p == '\'' || *p == '"') quote = *p++;
  char* const field = p;
  const char esc = scanEscape != nullptr ? scanEscape[0] : '\0';
  while (*p != '\0') {
    if (quote != '\0' && *p == quote) break;
    if (esc != '\0' && *p == esc) {
      // The escape byte and the byte after it stay in the field; an escape
      // byte at the very end of the line just ends the field.
      if (*++p == '\0') break;
      ++p;
      continue;
    }
    if (quote == '\0' && IsFieldDelimiter(*p)) break;
    ++p;
  }
  if (*p != '\0') *p++ = '\0';
  while (IsFieldDelimiter(*p)) ++p;
  scanPos = p;
  if (quote == '\0' && *field == '\0') return nullptr;
  return field;
}

const char* FieldScanGetEscape() { return scanEscape; }

void FieldScanSetEscape(const char* escape) { scanEscape = escape != nullptr ? escape : ""; }
