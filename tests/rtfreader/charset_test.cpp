// Tests of the character set maps: the standard names, the line field scanner,
// the charset map file reader (value forms, replacement rules, fatal errors,
// long lines), lazy loading in RTFMapChar, ReadCharSetMaps, and the map files
// shipped in data/ (each read without error, a few bytes checked, and the
// output map complete and well-formed).
#include "rtfreader/charset.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "rtfreader/controlwords.h"
#include "rtfreader/reader.h"

namespace {

namespace fs = std::filesystem;

// ThrowFatal turns each fatal error into this exception, so a test can catch it, keep running and
// compare the message text.
struct CharsetFatal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

void ThrowFatal(const char* text) { throw CharsetFatal(text); }

// Collects every message text in order, each with its own line end; SetUp clears it for each test.
std::string& Warnings() {
  static std::string text;
  return text;
}
void CollectWarning(const char* text) { Warnings() += text; }

// The directory the test opener reads from, and the names it was asked for.
std::string& DataDir() {
  static std::string dir;
  return dir;
}
std::vector<std::string>& Opened() {
  static std::vector<std::string> names;
  return names;
}
// Logs each requested name before opening it, so Opened() shows which map files were asked for,
// and in what order, even when the open fails. The name is resolved against DataDir.
FILE* TestOpener(const char* name, const char* mode) {
  Opened().push_back(name);
  return std::fopen((DataDir() + "/" + name).c_str(), mode);
}

const std::string kShippedDir = std::string(TAMSEL_SOURCE_DIR) + "/data";
const std::string kFixtureDir = std::string(TAMSEL_SOURCE_DIR) + "/tests/data/rtfreader/charset";

// An unknown name returns -1, which the EXPECT reports along with the name. The code is still
// returned, so the caller goes on.
int Code(const char* name) {
  const int code = RTFLookupStdChar(name);
  EXPECT_GE(code, 0) << name;
  return code;
}

// The 256 entries of the current map.
std::vector<int> CurrentMap() {
  std::vector<int> map(256);
  // RTFMapChar works on the selected set and may load that set's map file on first use.
  for (int b = 0; b < 256; ++b) map[b] = RTFMapChar(b);
  return map;
}

class CharsetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The handlers and opener are installed first, so every later read in the test goes through
    // TestOpener and every fatal error throws.
    RTFSetFatalHandler(ThrowFatal);
    RTFSetMessageHandler(CollectWarning);
    RTFSetDataFileOpener(TestOpener);
    Warnings().clear();
    Opened().clear();
    // The directory name holds the process id and the test name, so tests and parallel runs do not
    // share map files.
    dir_ = fs::temp_directory_path() /
           ("charset_test_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    DataDir() = dir_.string();
    // Drops any maps loaded by an earlier test, so the first RTFMapChar of this test loads from
    // this test's directory.
    ResetCharSets();
  }
  void TearDown() override {
    // Tests here change the escape string and the charset state, and both outlive the test.
    // Putting back the backslash escape and clearing the handlers keeps those changes from
    // reaching the next test.
    FieldScanSetEscape("\\");
    ResetCharSets();
    RTFSetDataFileOpener(nullptr);
    RTFSetMessageHandler(nullptr);
    RTFSetFatalHandler(nullptr);
    fs::remove_all(dir_);
  }

  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }

  // Reads `bytes` as a charset map into the general map; returns the fatal
  // error's first line, or "" when the read succeeded.
  std::string ReadGeneral(const std::string& bytes) {
    Write("map", bytes);
    try {
      // Runs inside the try, so a fatal error on this call returns its text instead of failing the
      // EXPECT. The text may span lines, and only the first line is kept.
      EXPECT_EQ(RTFReadCharSetMap("map", CharSetGeneral), 1);
    } catch (const CharsetFatal& e) {
      const std::string text = e.what();
      return text.substr(0, text.find('\n'));
    }
    return "";
  }

  fs::path dir_;
};

TEST(StdCharTest, NamesInCodeOrderUniqueAndCaseSensitive) {
  std::set<std::string> seen;
  // Every code from 0 to rtfStdCharCount - 1 has a name, no name repeats, and looking a name up
  // gives its code back.
  for (int code = 0; code < rtfStdCharCount; ++code) {
    const char* name = RTFStdCharName(code);
    ASSERT_NE(name, nullptr) << code;
    EXPECT_TRUE(seen.insert(name).second) << "duplicate " << name;
    EXPECT_EQ(RTFLookupStdChar(name), code) << name;
  }
  // There are 352 names, codes 0 to 351; -1 and 352 are outside that range and give null below.
  EXPECT_EQ(seen.size(), 352u);
  // Codes that map files and handlers depend on, and both ends of the list.
  const std::map<int, std::string> anchors = {
      {0, "nothing"},    {1, "space"},        {3, "quotedbl"},    {34, "A"},
      {65, "quoteleft"}, {95, "asciitilde"},  {179, "aacute"},    {224, "Alpha"},
      {249, "alpha"},    {277, "nobrkspace"}, {304, "arrowleft"}, {351, "mathtilde"}};
  for (const auto& [code, name] : anchors) EXPECT_EQ(RTFStdCharName(code), name) << code;
  EXPECT_EQ(RTFStdCharName(-1), nullptr);
  EXPECT_EQ(RTFStdCharName(352), nullptr);
  // Lookup is case-sensitive and matches whole names only, so no prefix or longer word is found.
  // The empty string and null are unknown too.
  for (const char* unknown : {"Space", "SPACE", "", "spac", "spacex", "bogus"}) {
    EXPECT_EQ(RTFLookupStdChar(unknown), -1) << unknown;
  }
  EXPECT_EQ(RTFLookupStdChar(nullptr), -1);
}

TEST(FieldScanTest, SplitsQuotesAndEscapes) {
  struct Case {
    const char* line;
    const char* escape;
    std::vector<std::string> fields;
  };
  // Whitespace separates fields. A double or single quote starts a field that runs to the matching
  // quote, so the other kind of quote is literal inside it. Two quotes give an empty field, a
  // closing quote ends the field even with no space after it, and an unclosed quote runs to the
  // end of the line. A quote inside a word is literal. The escape string keeps the next character
  // in the field, and both stay. With an empty escape the backslash is ordinary, and another
  // string such as "!" works the same way.
  const Case cases[] = {
      {"a b\tc\r\n", "\\", {"a", "b", "c"}},
      {"  \t leading  and   trailing  \n", "\\", {"leading", "and", "trailing"}},
      {"", "\\", {}},
      {" \t\r\n", "\\", {}},
      {"x \"a b\" y", "\\", {"x", "a b", "y"}},
      {"x 'say \"hi\"' y", "\\", {"x", "say \"hi\"", "y"}},
      {"x \"\"", "\\", {"x", ""}},
      {"x '' y", "\\", {"x", "", "y"}},
      {"\"ab\"cd", "\\", {"ab", "cd"}},
      {"x \"no close \n", "\\", {"x", "no close \n"}},
      {"x \"", "\\", {"x", ""}},
      {"ab\"c d", "\\", {"ab\"c", "d"}},
      {"a\\ b c", "\\", {"a\\ b", "c"}},
      {"a\\\tb", "\\", {"a\\\tb"}},
      {"ab\\", "\\", {"ab\\"}},
      {"\"q\\\"q\" z", "\\", {"q\\\"q", "z"}},
      {"a\\ b c", "", {"a\\", "b", "c"}},
      {"a! b c", "!", {"a! b", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "line \"" << c.line << "\" escape \"" << c.escape << "\"");
    FieldScanSetEscape(c.escape);
    FieldScanInit(c.line);
    std::vector<std::string> got;
    while (const char* field = FieldScanNext()) {
      got.emplace_back(field);
      // Stops a scanner that never returns null from looping forever.
      ASSERT_LE(got.size(), 10u);
    }
    EXPECT_EQ(got, c.fields);
    // Once the scanner is exhausted, further calls keep returning null.
    EXPECT_EQ(FieldScanNext(), nullptr);  // stays at the end
  }
  // A null line yields no fields, and a null escape reads back as the empty string.
  FieldScanInit(nullptr);
  EXPECT_EQ(FieldScanNext(), nullptr);
  FieldScanSetEscape(nullptr);
  EXPECT_STREQ(FieldScanGetEscape(), "");
  FieldScanSetEscape("\\");
}

TEST(FieldScanTest, EscapeStartsAsBackslashAndRoundTrips) {
  EXPECT_STREQ(FieldScanGetEscape(), "\\");
  // The pointer returned before the next set must still read as a backslash afterwards, or
  // restoring from it would fail.
  const char* saved = FieldScanGetEscape();
  FieldScanSetEscape("");
  EXPECT_STREQ(FieldScanGetEscape(), "");
  FieldScanSetEscape(saved);
  EXPECT_STREQ(FieldScanGetEscape(), "\\");
}

TEST_F(CharsetTest, MapLinesSetTheirBytesAndLeaveOthersAtNothing) {
  struct Case {
    const char* label;
    std::string file;
    std::map<int, const char*> expect;  // every other byte must map to 0
  };
  // A field of two or more digits is decimal, and 0x or 0X starts hex. A one-byte field is that
  // byte itself, so "0" and "7" are the digit characters 48 and 55, while "00" is 0. Quoting gives
  // a one-byte space or quote field, and a lone backslash is byte 92. A line starting with # is a
  // comment, but # as a value is byte 35. Fields after the value are ignored, and a later line for
  // the same byte wins.
  const Case cases[] = {
      {"decimal", "space 32\n", {{32, "space"}}},
      {"hex and one-byte field", "A 0x41\nB B\n", {{65, "A"}, {66, "B"}}},
      {"lone digit is the digit byte", "zero 0\nseven 7\n", {{48, "zero"}, {55, "seven"}}},
      {"two-byte decimal", "zero 48\n", {{48, "zero"}}},
      {"byte 0 as 00", "A 00\n", {{0, "A"}}},
      {"byte 0 as 0x0", "A 0x0\n", {{0, "A"}}},
      {"0x without digits is 0", "A 0x\n", {{0, "A"}}},
      {"upper-case X and digits", "J 0X4A\nK 0x4b\n", {{74, "J"}, {75, "K"}}},
      {"255 is the highest", "ydieresis 255\n", {{255, "ydieresis"}}},
      {"one-byte field above 127", "eacute \xe9\n", {{0xe9, "eacute"}}},
      {"quoted one-byte field", "space \" \"\nquotedbl '\"'\n", {{32, "space"}, {34, "quotedbl"}}},
      {"backslash is an ordinary byte", "backslash \\\n", {{92, "backslash"}}},
      {"comments, blank lines, extra fields",
       "# comment\n#A 65\n\n   \t\nA 65 whatever more\nnumbersign #\n",
       {{65, "A"}, {35, "numbersign"}}},
      {"later line wins", "A 65\nB 65\n", {{65, "B"}}},
      {"two bytes, one name", "A 65\nA 97\n", {{65, "A"}, {97, "A"}}},
      {"no line ending at the end", "A 65", {{65, "A"}}},
      {"CR LF line ends", "A 65\r\nB 66\r\n", {{65, "A"}, {66, "B"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_EQ(ReadGeneral(c.file), "");
    std::vector<int> want(256, 0);
    // Bytes not listed stay 0, the code of "nothing".
    for (const auto& [byte, name] : c.expect) want[byte] = Code(name);
    RTFSelectCharSet(CharSetGeneral);
    EXPECT_EQ(CurrentMap(), want);
    // A successful read marks the general map as loaded, so mapping bytes does not open ansi-gen.
    EXPECT_EQ(Opened(), std::vector<std::string>{"map"}) << "no lazy load after a read";
    EXPECT_STREQ(FieldScanGetEscape(), "\\") << "escape string put back";
    // The fixture's SetUp runs once for the whole loop, so the log is cleared for each case.
    Opened().clear();
  }
  EXPECT_EQ(Warnings(), "");
}

TEST_F(CharsetTest, ReadingAgainClearsTheMapFirst) {
  ASSERT_EQ(ReadGeneral("A 65\nB 66\n"), "");
  ASSERT_EQ(ReadGeneral("C 67\n"), "");
  RTFSelectCharSet(CharSetGeneral);
  // The second read started from an empty map, so byte 65 from the first file is gone.
  EXPECT_EQ(RTFMapChar(65), 0);
  EXPECT_EQ(RTFMapChar(67), Code("C"));
}

TEST_F(CharsetTest, MalformedLinesAreFatalAndLeaveTheMapUnloaded) {
  struct Case {
    std::string file;
    std::string fatal;    // first line of the fatal text
    std::string warning;  // text given to RTFMessage before it
  };
  const std::string big = "2147483647";
  // Unknown or wrongly cased names, and a line without a value, are fatal at once. A value above
  // 255 first gives a warning with the value as read, then the fatal error. A value too large for
  // an int shows as INT_MAX in the warning. A leading space makes # a name instead of a comment.
  const Case cases[] = {
      {"A 65\nBogus 66\n", "RTFReadCharSetMap: unknown character name: Bogus", ""},
      {"Space 32\n", "RTFReadCharSetMap: unknown character name: Space", ""},
      {" # A 65\n", "RTFReadCharSetMap: unknown character name: #", ""},
      {"A 65\nB\n", "RTFReadCharSetMap: malformed charset map line for character B", ""},
      {"A 256\n", "maximum value is 255",
       "RTFReadCharSetMap: character value 256 for A too high\n"},
      {"A 0x100\n", "maximum value is 255",
       "RTFReadCharSetMap: character value 256 for A too high\n"},
      {"A 999999999999999999999999\n", "maximum value is 255",
       "RTFReadCharSetMap: character value " + big + " for A too high\n"},
      {"A 0xg0\n", "maximum value is 255",
       "RTFReadCharSetMap: character value 256 for A too high\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Warnings().clear();
    Opened().clear();
    // Written so the load after the failure can succeed and show which map is in use: Z at byte
    // 65.
    Write("ansi-gen", "Z 65\n");
    EXPECT_EQ(ReadGeneral(c.file), c.fatal);
    EXPECT_EQ(Warnings(), c.warning);
    EXPECT_STREQ(FieldScanGetEscape(), "\\") << "escape string put back after a fatal error";
    // The half-read map does not count as loaded: the next byte loads ansi-gen.
    RTFSelectCharSet(CharSetGeneral);
    // Byte 65 maps to Z, so the lazy load of ansi-gen replaced whatever the bad file had stored
    // before it failed.
    EXPECT_EQ(RTFMapChar(65), Code("Z"));
    EXPECT_EQ(Opened(), (std::vector<std::string>{"map", "ansi-gen"}));
    // Unloads the maps, so the next case begins with nothing loaded.
    ResetCharSets();
  }
}

TEST_F(CharsetTest, NegativeValueIsReportedAndNeverStored) {
  // A minus sign counts as a digit with a negative value: -1 reads as -419.
  ASSERT_EQ(ReadGeneral("A 65\nB -1\nC -0x1\nD 67\n"), "");
  // Both lines were warned about and skipped, and the read went on and succeeded without a fatal
  // error.
  EXPECT_EQ(Warnings(),
            "RTFReadCharSetMap: character value -419 for B too low, line ignored\n"
            "RTFReadCharSetMap: character value -41669 for C too low, line ignored\n");
  std::vector<int> want(256, 0);
  want[65] = Code("A");
  want[67] = Code("D");
  RTFSelectCharSet(CharSetGeneral);
  // Only A and D reached the map; nothing was stored for the negative values.
  EXPECT_EQ(CurrentMap(), want);
}

TEST_F(CharsetTest, LongLinesAreReadInPieces) {
  // 1023 bytes fill the line buffer; the rest of the line is a line of its own.
  std::string first = "B 66";
  // The spaces pad the line to 1023 bytes with no line end, which leaves "C 67" to be read as the
  // next piece.
  first.resize(1023, ' ');
  ASSERT_EQ(ReadGeneral(first + "C 67\n"), "");
  RTFSelectCharSet(CharSetGeneral);
  EXPECT_EQ(RTFMapChar(66), Code("B"));
  EXPECT_EQ(RTFMapChar(67), Code("C"));

  // A name far longer than the buffer: its first piece is the unknown name
  // (the message cut to its buffer); nothing overflows.
  const std::string prefix = "RTFReadCharSetMap: unknown character name: ";
  const std::string fatal = ReadGeneral(std::string(5000, 'A') + " 65\n");
  EXPECT_EQ(fatal.rfind(prefix, 0), 0u) << fatal.substr(0, 80);
  // Everything after the prefix on the first line is 'A': the unknown name is the first piece of
  // the long line, and no " 65" follows it.
  EXPECT_EQ(fatal.find_first_not_of('A', prefix.size()), std::string::npos);
  EXPECT_GT(fatal.size(), 1000u);
}

TEST_F(CharsetTest, ReadResults) {
  Write("map", "A 65\n");
  // Only the general and symbol ids are accepted; any other id returns 0 before a file is opened.
  EXPECT_EQ(RTFReadCharSetMap("map", 2), 0);
  EXPECT_EQ(RTFReadCharSetMap("map", -1), 0);
  EXPECT_TRUE(Opened().empty()) << "a bad id fails before opening";
  // A file that cannot be opened returns 0 without a fatal error.
  EXPECT_EQ(RTFReadCharSetMap("missing", CharSetGeneral), 0);
  EXPECT_EQ(RTFReadCharSetMap("map", CharSetSymbol), 1);
  RTFSetDataFileOpener(nullptr);
  // With the opener cleared, the same read returns 0.
  EXPECT_EQ(RTFReadCharSetMap("map", CharSetGeneral), 0);
}

TEST_F(CharsetTest, MapCharLoadsAnsiMapsOnFirstUse) {
  Write("ansi-gen", "A 65\n");
  Write("ansi-sym", "alpha 0x61\n");
  // After a reset the general set is selected and no map is loaded yet.
  EXPECT_EQ(curCharSet, CharSetGeneral);
  EXPECT_EQ(RTFMapChar(65), Code("A"));
  EXPECT_EQ(RTFMapChar(97), 0);
  // Only the general map was read. The symbol map stays unread until a byte is mapped while it is
  // selected.
  EXPECT_EQ(Opened(), std::vector<std::string>{"ansi-gen"});

  RTFSelectCharSet(CharSetSymbol);
  EXPECT_EQ(curCharSet, CharSetSymbol);
  EXPECT_EQ(RTFMapChar(97), Code("alpha"));
  EXPECT_EQ(RTFMapChar(65), 0);
  RTFSelectCharSet(CharSetGeneral);
  EXPECT_EQ(RTFMapChar(65), Code("A"));
  // Switching back does not read ansi-gen again; each map is read once until a reset.
  EXPECT_EQ(Opened(), (std::vector<std::string>{"ansi-gen", "ansi-sym"})) << "each read once";

  // Any other id records itself but translates with the general map, loaded.
  ResetCharSets();
  RTFSelectCharSet(7);
  EXPECT_EQ(curCharSet, 7);
  EXPECT_EQ(RTFMapChar(65), Code("A"));
  // Id 7 made the general map load again after the reset.
  EXPECT_EQ(Opened(), (std::vector<std::string>{"ansi-gen", "ansi-sym", "ansi-gen"}));

  // A new document reads its maps again.
  RTFSelectCharSet(CharSetSymbol);
  ResetCharSets();
  // Resetting selects the general set again and drops both maps.
  EXPECT_EQ(curCharSet, CharSetGeneral);
  EXPECT_EQ(RTFMapChar(65), Code("A"));
  EXPECT_EQ(Opened(), (std::vector<std::string>{"ansi-gen", "ansi-sym", "ansi-gen", "ansi-gen"}));
}

TEST_F(CharsetTest, MapCharOutsideTheByteRangeGivesNothing) {
  Write("ansi-gen", "A 65\nB 0xff\nC 00\n");
  // Values below 0 or above 255 give 0, and 65 + 256 does not wrap round to 65. The edge bytes 0
  // and 255 map normally.
  for (int c : {-1, -128, 256, 595, 65 + 256, INT_MIN, INT_MAX}) {
    EXPECT_EQ(RTFMapChar(c), 0) << c;
  }
  EXPECT_EQ(RTFMapChar(0), Code("C"));
  EXPECT_EQ(RTFMapChar(255), Code("B"));
}

// The test directory is empty, so loading either ansi map fails, and the fatal text names the file
// that could not be read.
TEST_F(CharsetTest, MissingAnsiMapIsFatal) {
  const auto fatalOf = [](int csId) -> std::string {
    RTFSelectCharSet(csId);
    try {
      RTFMapChar(65);
    } catch (const CharsetFatal& e) {
      const std::string text = e.what();
      return text.substr(0, text.find('\n'));
    }
    return "";
  };
  EXPECT_EQ(fatalOf(CharSetGeneral), "RTFMapChar: cannot read ansi-gen");
  EXPECT_EQ(fatalOf(CharSetSymbol), "RTFMapChar: cannot read ansi-sym");
}

TEST_F(CharsetTest, CharsetWordReadsBothMapsEveryTime) {
  // The fixture directory holds fixture-gen and fixture-sym but no ansi maps.
  DataDir() = kFixtureDir;
  RTFInitReader();
  // A charset token as the tokeniser would produce it; ReadCharSetMaps takes the map names from
  // its text.
  RTFSynthesizeToken(ClassControl, MajCharSet, 0, NoParam, "\\fixture");
  ReadCharSetMaps();
  // The general map is read before the symbol map, and both are read at once instead of on first
  // use.
  EXPECT_EQ(Opened(), (std::vector<std::string>{"fixture-gen", "fixture-sym"}));
  RTFSelectCharSet(CharSetGeneral);
  EXPECT_EQ(RTFMapChar(0x8e), Code("eacute"));
  RTFSelectCharSet(CharSetSymbol);
  EXPECT_EQ(RTFMapChar(0x61), Code("alpha"));
  // Mapping bytes with either set selected opened nothing more.
  EXPECT_EQ(Opened().size(), 2u) << "the maps count as loaded";
  ReadCharSetMaps();
  EXPECT_EQ(Opened().size(), 4u) << "the same word reads the maps again";

  // The word is the token text as read: a parameter stays part of the name.
  const struct {
    const char* word;
    int param;
    const char* fatal;
  } failures[] = {
      {"nosuch", NoParam, "ReadCharSetMaps: Cannot read charset map nosuch-gen"},
      {"fixture", 1, "ReadCharSetMaps: Cannot read charset map fixture1-gen"},
      {"gen-only", NoParam, "ReadCharSetMaps: Cannot read charset map gen-only-sym"},
  };
  // The -gen map is read first. So nosuch and fixture1 fail on their -gen map, while gen-only gets
  // as far as its missing -sym map. The parameter 1 becomes part of the name, giving fixture1.
  for (const auto& f : failures) {
    SCOPED_TRACE(f.word);
    RTFSynthesizeToken(ClassControl, MajCharSet, 0, f.param, (std::string("\\") + f.word).c_str());
    std::string fatal;
    try {
      ReadCharSetMaps();
    } catch (const CharsetFatal& e) {
      fatal = e.what();
    }
    EXPECT_EQ(fatal.substr(0, fatal.find('\n')), f.fatal);
  }
}

// The map files of the library directory, as shipped.
class ShippedMapsTest : public CharsetTest {
 protected:
  // Uses the same hooks as CharsetTest, but the opener reads the shipped data directory.
  void SetUp() override {
    CharsetTest::SetUp();
    DataDir() = kShippedDir;
  }

  // Reads `file` into the map of `csId` and returns byte -> name.
  std::map<int, std::string> Load(const std::string& file, int csId) {
    // Only bytes with a nonzero code are kept, so an unmapped byte is absent from the result. A
    // fatal read records a failure and returns an empty map.
    std::map<int, std::string> names;
    try {
      EXPECT_EQ(RTFReadCharSetMap(file.c_str(), csId), 1) << file;
    } catch (const CharsetFatal& e) {
      ADD_FAILURE() << file << ": " << e.what();
      return names;
    }
    RTFSelectCharSet(csId);
    for (int b = 0; b < 256; ++b) {
      if (const int code = RTFMapChar(b)) names[b] = RTFStdCharName(code);
    }
    return names;
  }

  // palm-map as name -> field, checked line by line.
  std::map<std::string, std::string> PalmMap() {
    std::ifstream in(kShippedDir + "/palm-map", std::ios::binary);
    EXPECT_TRUE(in) << "palm-map missing";
    std::map<std::string, std::string> entries;
    std::vector<std::string> order;
    // An empty escape makes backslashes literal, so palm-map's backslash entry reads as a plain
    // field. The backslash escape is put back after the loop.
    FieldScanSetEscape("");
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      // The line must fit the reader's 1023-byte buffer once its line end is added back.
      EXPECT_LT(line.size(), 1023u) << line;
      // std::getline removed the line end, so it is added back before the line goes to the
      // scanner.
      FieldScanInit((line + "\n").c_str());
      const char* name = FieldScanNext();
      const char* seq = name != nullptr ? FieldScanNext() : nullptr;
      if (name == nullptr || seq == nullptr) {
        ADD_FAILURE() << "palm-map line without two fields: " << line;
        continue;
      }
      EXPECT_GE(RTFLookupStdChar(name), 0) << line;
      EXPECT_EQ(FieldScanNext(), nullptr) << "extra field: " << line;
      EXPECT_TRUE(entries.emplace(name, seq).second) << "named twice: " << name;
      order.emplace_back(name);
    }
    FieldScanSetEscape("\\");
    std::vector<std::string> all;
    for (int code = 0; code < rtfStdCharCount; ++code) all.emplace_back(RTFStdCharName(code));
    // The names must cover every standard name exactly once, in code order.
    EXPECT_EQ(order, all) << "every standard name once, in code order";
    return entries;
  }
};

TEST_F(ShippedMapsTest, EveryCharsetMapReadsAndKnowsItsBytes) {
  struct Check {
    const char* file;
    int csId;
    std::map<int, std::string> bytes;  // "" means not mapped
  };
  // Each file's listed bytes are checked against the loaded map, and an empty name expects the
  // byte to be unmapped.
  const Check checks[] = {
      {"ansi-gen",
       CharSetGeneral,
       {{0x41, "A"},
        {0x27, ""},
        {0x60, "grave"},
        {0x80, ""},
        {0x85, "ellipsis"},
        {0x91, "quoteleft"},
        {0x92, "quoteright"},
        {0x93, "quotedblleft"},
        {0x95, "bullet"},
        {0x96, "endash"},
        {0x97, "emdash"},
        {0xa0, "nobrkspace"},
        {0xb5, "mu"},
        {0xe9, "eacute"},
        {0xff, "ydieresis"},
        {0x0a, ""}}},
      {"mac-gen",
       CharSetGeneral,
       {{0x41, "A"},
        {0x8e, "eacute"},
        {0xa5, "bullet"},
        {0xbd, "Omega"},
        {0xc6, "Delta"},
        {0xd2, "quotedblleft"},
        {0xde, "fi"},
        {0xf0, "apple"},
        {0xff, "caron"}}},
      {"pc-gen",
       CharSetGeneral,
       {{0x41, "A"},
        {0x82, "eacute"},
        {0x9c, "sterling"},
        {0xb3, ""},
        {0xe0, "alpha"},
        {0xe3, "pi"},
        {0xf3, "lessequal"},
        {0xfa, "periodcentered"}}},
      {"pca-gen",
       CharSetGeneral,
       {{0x41, "A"},
        {0x82, "eacute"},
        {0x9e, "multiply"},
        {0xb8, "copyright"},
        {0xd5, "dotlessi"},
        {0xf0, "opthyphen"}}},
  };
  for (const Check& c : checks) {
    SCOPED_TRACE(c.file);
    const auto names = Load(c.file, c.csId);
    for (const auto& [byte, name] : c.bytes) {
      const auto it = names.find(byte);
      EXPECT_EQ(it == names.end() ? "" : it->second, name) << "byte " << byte;
    }
  }
  // The Symbol font's bytes do not depend on the document's character set.
  const std::map<int, std::string> symbol = Load("ansi-sym", CharSetSymbol);
  // ansi-sym is the reference: the symbol maps of the other three platforms must map every byte
  // the same way.
  const std::map<int, std::string> symbolBytes = {
      {0x41, "Alpha"},     {0x61, "alpha"},     {0x6a, "varphi"},       {0x2b, "mathplus"},
      {0x2d, "mathminus"}, {0x22, "universal"}, {0xa3, "lessequal"},    {0xac, "arrowleft"},
      {0xb7, "bullet"},    {0xd7, "dotmath"},   {0xe2, "registersans"}, {0xf2, "integral"},
      {0xe5, ""}};
  for (const auto& [byte, name] : symbolBytes) {
    const auto it = symbol.find(byte);
    EXPECT_EQ(it == symbol.end() ? "" : it->second, name) << "ansi-sym byte " << byte;
  }
  for (const char* file : {"mac-sym", "pc-sym", "pca-sym"}) {
    EXPECT_EQ(Load(file, CharSetSymbol), symbol) << file;
  }
  // No file gave a warning.
  EXPECT_EQ(Warnings(), "");
}

TEST_F(ShippedMapsTest, OutputMapIsCompleteAndWritesEveryMappedCharacter) {
  const auto palm = PalmMap();
  // A field is either 0x plus two hex digits for one byte, or literal text such as "<=" or "for
  // all". "nothing" writes 0x00, which the last check treats as writing nothing.
  const std::map<std::string, std::string> spot = {
      {"nothing", "0x00"},       {"space", " "},           {"quotedbl", "\""},
      {"quoteleft", "0x91"},     {"quoteright", "0x92"},   {"quotedblleft", "0x93"},
      {"quotedblright", "0x94"}, {"bullet", "0x95"},       {"endash", "0x96"},
      {"emdash", "0x97"},        {"ellipsis", "0x85"},     {"eacute", "0xe9"},
      {"backslash", "\\"},       {"lessequal", "<="},      {"alpha", "alpha"},
      {"universal", "for all"},  {"trademarksans", "0x99"}};
  for (const auto& [name, field] : spot) EXPECT_EQ(palm.at(name), field) << name;

  // Hexadecimal forms are exactly 0x and two lower-case digits; no literal
  // four-byte field may start with 0x (it would read as one byte).
  for (const auto& [name, field] : palm) {
    // A field starting with 0x is a hex byte, so it must be exactly four characters, with
    // lower-case hex digits after the prefix.
    if (field.rfind("0x", 0) == 0) {
      EXPECT_EQ(field.size(), 4u) << name;
      EXPECT_EQ(field.find_first_not_of("0123456789abcdef", 2), std::string::npos) << name;
    }
    EXPECT_EQ(field.find_first_of("\t\r\n"), std::string::npos) << name;
  }

  // A character that a shipped charset map produces must come out as
  // something, except the two that are invisible by nature.
  const std::set<std::string> silent = {"opthyphen", "radicalex"};
  // Every name that any shipped input map produces must have a palm-map entry, since at() would
  // throw otherwise.
  for (const auto& [file, csId] :
       std::vector<std::pair<std::string, int>>{{"ansi-gen", CharSetGeneral},
                                                {"mac-gen", CharSetGeneral},
                                                {"pc-gen", CharSetGeneral},
                                                {"pca-gen", CharSetGeneral},
                                                {"ansi-sym", CharSetSymbol}}) {
    for (const auto& [byte, name] : Load(file, csId)) {
      // These two are the only names allowed to come out as 0x00.
      if (silent.count(name)) continue;
      EXPECT_NE(palm.at(name), "0x00") << file << " byte " << byte << " " << name;
    }
  }
}

// A document's charset word selects the shipped maps through the tokeniser.
TEST_F(ShippedMapsTest, DocumentCharsetWordsSelectTheirMaps) {
  struct Case {
    const char* rtf;
    const char* name;  // of the one text byte
  };
  // \ansi, \mac, \pc and \pca select the matching shipped maps. A document without a charset word
  // is read with ansi-gen, where 0x93 is quotedblleft.
  const Case cases[] = {
      {"{\\rtf1\\ansi \\'e9}", "eacute"}, {"{\\rtf1\\mac \\'8e}", "eacute"},
      {"{\\rtf1\\pc \\'82}", "eacute"},   {"{\\rtf1\\pca \\'d5}", "dotlessi"},
      {"{\\rtf1 \\'93}", "quotedblleft"},
  };
  const fs::path input = dir_ / "doc.rtf";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rtf);
    std::ofstream(input, std::ios::binary) << c.rtf;
    // The reader takes its input from stdin, so stdin is reopened on each document.
    ASSERT_NE(std::freopen(input.c_str(), "rb", stdin), nullptr);
    RTFInitReader();
    std::vector<int> codes;
    while (RTFNextToken() != ClassEOF) {
      // For a text token, the minor number is the standard character code of the mapped byte.
      if (tokenClass == ClassText) codes.push_back(tokenMinor);
    }
    EXPECT_EQ(codes, std::vector<int>{Code(c.name)});
  }
}

}  // namespace
