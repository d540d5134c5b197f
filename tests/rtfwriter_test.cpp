// Tests of the RTF text writer module: the output map file format, the
// Unicode-to-Palm mapping, the writer's bytes for RTF input (through the real
// reader), and the RTF conversion run.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "convert/job.h"
#include "convert/rtfrun.h"
#include "palmdoc/compress.h"
#include "palmdoc/format.h"
#include "rtfreader/charset.h"
#include "rtfreader/reader.h"
#include "rtfwriter/outputmap.h"
#include "rtfwriter/palmtext.h"
#include "rtfwriter/writer.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

using testfiles::readFile;

// A fresh directory for fixture data files, removed at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "rtfwriter-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  fs::path write(const std::string& name, const std::string& content) const {
    const fs::path p = path_ / name;
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }

 private:
  fs::path path_;
};

// Data files: the test's fixture directory first, then the checkout's data/.
fs::path fixtureDir;
FILE* fixtureOpener(const char* name, const char* mode) {
  if (!fixtureDir.empty()) {
    if (FILE* f = std::fopen((fixtureDir / name).c_str(), mode)) return f;
  }
  return std::fopen((fs::path(TAMSEL_SOURCE_DIR) / "data" / name).c_str(), mode);
}

std::vector<std::string> messages;
void captureMessage(const char* text) { messages.emplace_back(text); }
[[noreturn]] void throwFatal(const char* text) { throw std::runtime_error(text); }

// Installs the fixture opener and captures the reader's messages; a fatal
// error throws.
class WriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixtureDir = dir_.path();
    messages.clear();
    RTFSetDataFileOpener(fixtureOpener);
    RTFSetMessageHandler(captureMessage);
    RTFSetFatalHandler(throwFatal);
  }
  void TearDown() override {
    fixtureDir.clear();
    RTFSetMessageHandler(nullptr);
    RTFSetFatalHandler(nullptr);
  }
  TempDir dir_;
};

std::string hex(const std::string& bytes) {
  std::string out;
  char buf[4];
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      std::snprintf(buf, sizeof buf, "\\%02X", c);
      out += buf;
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// Output map file format.

using OutputMapTest = WriterTest;

int code(const char* name) { return RTFLookupStdChar(name); }

TEST_F(OutputMapTest, ParsesSequences) {
  dir_.write("palm-map",
             "# comment line: bullet 0x41 is ignored\n"
             "bullet 0x95\n"
             "nobrkspace 0x00\n"
             "A 0X41\n"
             "B 0x4\n"
             "C 0x4z\n"
             "space \" \"\n"
             "emdash ''\n"
             "backslash \\\\ trailing fields ignored\n"
             "quotedbl '\"'\n"
             "ellipsis ...\n"
             "D 0xzz\n"
             "E 0x7f\n"
             "F \"unterminated quote\n"
             "\n"
             "   \t \n"
             "minus first\n"
             "minus second\n");
  OutputMap map;
  ASSERT_EQ(RTFReadOutputMap("palm-map", map, 1), 1);
  struct Row {
    const char* name;
    const char* expected;  // nullptr: no entry
  } rows[] = {
      {"bullet", "\x95"},
      {"nobrkspace", ""},  // 0x00 is the empty sequence
      {"A", "0X41"},       // upper-case X stays literal
      {"B", "0x4"},        // three bytes stay literal
      {"C", "\x04"},       // digits are read up to the first non-digit
      {"space", " "},
      {"emdash", ""},
      {"backslash", "\\\\"},  // a backslash is an ordinary byte
      {"quotedbl", "\""},
      {"ellipsis", "..."},
      {"D", ""},  // no digits read: 0, the empty sequence
      {"E", "\x7f"},
      {"F", "unterminated quote\n"},  // runs to the end of the line
      {"minus", "second"},            // the last line wins
      {"G", nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string* e = map.find(code(r.name));
    if (r.expected == nullptr) {
      EXPECT_EQ(e, nullptr);
    } else {
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(*e, r.expected);
    }
  }
  EXPECT_TRUE(messages.empty());
}

TEST_F(OutputMapTest, ReportsBadLinesAndKeepsReading) {
  dir_.write("palm-map",
             "a x\n"
             "Space y\n"  // wrong case: not a standard name
             "a\n"        // no sequence: the entry stays as it was
             "bogus 1 2\n"
             "b z\n");
  OutputMap map;
  ASSERT_EQ(RTFReadOutputMap("palm-map", map, 1), 1);
  ASSERT_NE(map.find(code("a")), nullptr);
  EXPECT_EQ(*map.find(code("a")), "x");
  EXPECT_EQ(*map.find(code("b")), "z");
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "RTFReadOutputMap: unknown character name: Space\n",
                          "RTFReadOutputMap: malformed output sequence line for character a\n",
                          "RTFReadOutputMap: unknown character name: bogus\n",
                      }));
}

TEST_F(OutputMapTest, ReinitialiseFlagAndMissingFile) {
  dir_.write("one", "a 1\n");
  dir_.write("two", "b 2\n");
  OutputMap map;
  ASSERT_EQ(RTFReadOutputMap("one", map, 1), 1);
  ASSERT_EQ(RTFReadOutputMap("two", map, 0), 1);  // adds to the table
  EXPECT_NE(map.find(code("a")), nullptr);
  EXPECT_NE(map.find(code("b")), nullptr);
  ASSERT_EQ(RTFReadOutputMap("two", map, 1), 1);  // starts afresh
  EXPECT_EQ(map.find(code("a")), nullptr);
  EXPECT_EQ(RTFReadOutputMap("no-such-map", map, 0), 0);
  EXPECT_NE(map.find(code("b")), nullptr);
  EXPECT_EQ(RTFReadOutputMap("no-such-map", map, 1), 0);  // emptied even so
  EXPECT_EQ(map.find(code("b")), nullptr);
  EXPECT_TRUE(messages.empty());
}

TEST_F(OutputMapTest, LongLinesArriveInPiecesAndEscapeIsRestored) {
  // A 1100-byte sequence: the first 1023 bytes are one line, the rest a
  // second line whose first field ("yyy...") is no standard name.
  const std::string longSeq(1100, 'y');
  dir_.write("palm-map", "a " + longSeq + "\nb ok\n");
  const char* before = FieldScanGetEscape();
  OutputMap map;
  ASSERT_EQ(RTFReadOutputMap("palm-map", map, 1), 1);
  EXPECT_EQ(FieldScanGetEscape(), before);
  ASSERT_NE(map.find(code("a")), nullptr);
  EXPECT_EQ(map.find(code("a"))->size(), 1021u);
  EXPECT_EQ(*map.find(code("b")), "ok");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("RTFReadOutputMap: unknown character name: yyy", 0), 0u);
}

// ---------------------------------------------------------------------------
// Unicode to Palm text.

TEST(PalmTextTable, EveryNamedCharacterRoundTrips) {
  // Names without a character of their own.
  const std::vector<std::string> noChar = {"nothing",   "formula",        "mathplus",
                                           "mathminus", "mathnumbersign", "mathequal"};
  int covered = 0;
  std::vector<bool> seen(rtfStdCharCount, false);
  for (char32_t c = 0; c < 0x10000; ++c) {
    const int code = standardCodeForUnicode(c);
    ASSERT_GE(code, 0);
    ASSERT_LT(code, rtfStdCharCount);
    if (code != 0 && !seen[code]) {
      seen[code] = true;
      ++covered;
    }
  }
  for (int i = 0; i < rtfStdCharCount; ++i) {
    const bool expectNone =
        std::find(noChar.begin(), noChar.end(), RTFStdCharName(i)) != noChar.end();
    EXPECT_EQ(seen[i], !expectNone) << RTFStdCharName(i);
  }
  EXPECT_EQ(covered, rtfStdCharCount - static_cast<int>(noChar.size()));
  EXPECT_EQ(standardCodeForUnicode(0x10FFFF), 0);
}

TEST(PalmTextTable, KnownCharacters) {
  struct Row {
    char32_t c;
    const char* name;
  } rows[] = {
      {U'A', "A"},       {U' ', "space"},       {0x2019, "quoteright"}, {0x27, nullptr},
      {0x60, "grave"},   {0x2018, "quoteleft"}, {0x2022, "bullet"},     {0xE9, "eacute"},
      {0x20AC, nullptr}, {0x2014, "emdash"},    {0x03C0, "pi"},         {0x2264, "lessequal"},
      {0x0152, "OE"},    {0x2122, "trademark"}, {0xF8FF, "apple"},      {0x00A0, "nobrkspace"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(static_cast<unsigned>(r.c));
    EXPECT_EQ(standardCodeForUnicode(r.c), r.name ? RTFLookupStdChar(r.name) : 0);
  }
}

TEST_F(WriterTest, AppendPalmTextUsesTheMap) {
  dir_.write("palm-map", "quoteright 0x92\nbullet 0x95\nellipsis ...\nemdash 0x00\neacute e\n");
  ASSERT_TRUE(loadPalmTextMap());
  struct Row {
    char32_t c;
    std::string expected;
  } rows[] = {
      {U'a', "a"},      {0xE9, "\xE9"},  // Latin-1 keeps its byte, even when its name has an entry
      {0x2019, "\x92"}, {0x2022, "\x95"},
      {0x2026, "..."},  {0x2014, ""},      // an empty entry writes nothing
      {0x03C0, "?"},                       // named, but no entry in the map
      {0x4E2D, "?"},                       // no standard name
      {0x20AC, "\x80"}, {0x017D, "\x8E"},  // no standard name, but a Palm byte
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(static_cast<unsigned>(r.c));
    std::string out = "<";
    appendPalmText(r.c, out);
    EXPECT_EQ(out, "<" + r.expected);
  }
  RTFSetDataFileOpener([](const char*, const char*) -> FILE* { return nullptr; });
  EXPECT_FALSE(loadPalmTextMap());
  std::string out;
  appendPalmText(0x2019, out);
  EXPECT_EQ(out, "?");
}

// ---------------------------------------------------------------------------
// The writer's bytes for RTF input.

// Letters a to p and all capitals map to themselves, q to z have no entry
// (so they pass through as their input byte), and a few characters have
// multi-byte or empty sequences.
std::string fixtureMap() {
  std::string m = "# writer test map\nspace \" \"\n";
  for (char c = 'a'; c <= 'p'; ++c) m += std::string(1, c) + " " + c + "\n";
  for (char c = 'A'; c <= 'Z'; ++c) m += std::string(1, c) + " " + c + "\n";
  m += "quoteright 0x92\nellipsis ...\nsection 0x00\n";
  return m;
}

// The document frame around a test body: fonts 0 Times (roman), 1 Symbol,
// 2 Mono (modern family), 3 Courier New (swiss), 4 Arial; colour 1 is
// 255/128/0; styles 1 "heading 1", 2 "Chapter" based on 1, 3 "Heading 2"
// based on 1, 4 "Body".
std::string document(const std::string& body) {
  return "{\\rtf1\\ansi\\deff0"
         "{\\fonttbl{\\f0\\froman Times;}{\\f1\\fnil Symbol;}{\\f2\\fmodern Mono;}"
         "{\\f3\\fswiss Courier New;}{\\f4\\fswiss Arial;}}"
         "{\\colortbl;\\red255\\green128\\blue0;}"
         "{\\stylesheet{\\s0 Normal;}{\\s1 heading 1;}{\\s2\\sbasedon1 Chapter;}"
         "{\\s3\\sbasedon1 Heading 2;}{\\s4 Body;}}\n" +
         body + "}";
}

class WriterBytesTest : public WriterTest {
 protected:
  void SetUp() override {
    WriterTest::SetUp();
    dir_.write("palm-map", fixtureMap());
  }

  // Runs the reader and the writer over `rtf`; returns the bytes written.
  // Without `textRuns` every text byte reaches the writer as a token of its
  // own.
  std::string convert(const std::string& rtf, int* initResult = nullptr, bool textRuns = true) {
    const fs::path in = dir_.write("in.rtf", rtf);
    const fs::path out = dir_.path() / "out.txt";
    if (std::freopen(in.c_str(), "r", stdin) == nullptr) throw std::runtime_error("freopen");
    FILE* f = std::fopen(out.c_str(), "wb");
    if (f == nullptr) throw std::runtime_error("fopen");
    RTFInitReader();
    TextWriterSetOutput(f);
    const int ready = TextWriterInit();
    if (initResult != nullptr) *initResult = ready;
    if (!textRuns) RTFSetTextRunHandler(nullptr, nullptr);
    std::string fatal;
    try {
      if (ready) {
        RTFReadDocument();
        TextWriterFinish();
      }
    } catch (const std::runtime_error& e) {
      fatal = e.what();
    }
    TextWriterSetOutput(nullptr);  // hands over the buffered bytes
    std::fclose(f);
    if (!fatal.empty()) return readFile(out) + "\nFATAL: " + fatal;
    return readFile(out);
  }
};

struct BytesCase {
  const char* name;
  std::string body;
  std::string expected;  // after the leading plain style code 7F 40
};

const BytesCase kBytesCases[] = {
    {"plain text and paragraphs", "Hello\\par World\\par", "Hello\nWorld\n"},
    {"bold group, restored lazily", "{\\b bold} plain",
     "\x7F\x44"
     "bold\x7F\x40 plain"},
    {"on/off rule", "\\b a\\b0 b\\b1 c\\b10 d",
     "\x7F\x44"
     "a\x7F\x40"
     "b\x7F\x44"
     "c\x7F\x40"
     "d"},
    {"italic underline combine", "\\b\\i\\ul a\\plain b",
     "\x7F\x47"
     "a\x7F\x40"
     "b"},
    {"ulnone and dotted underline", "\\uldb a\\ulnone\\uld b\\uld0 c",
     "\x7F\x41"
     "a\x7F\x50"
     "b\x7F\x40"
     "c"},
    {"size classes", "\\fs18 a\\fs24 b\\fs28 c\\b\\fs19 d",
     "\x7F\x20"
     "a\x7F\x40"
     "b\x7F\x60"
     "c\x7F\x24"
     "d"},
    {"fixed-width fonts by family and name", "\\f2 a\\f0 b\\f3 c\\f4 d\\f3 e\\f9 f",
     "\x7F\x48"
     "a\x7F\x40"
     "b\x7F\x48"
     "c\x7F\x40"
     "d\x7F\x48"
     "ef"},
    {"a later font table redefines a font number",
     "\\f4 a\\f2 b\\f4 c{\\fonttbl{\\f4\\fmodern Mono;}{\\f2\\froman Serif;}}\\f4 d\\f2 e",
     "a\x7F\x48"
     "b\x7F\x40"
     "c\x7F\x48"
     "d\x7F\x40"
     "e"},
    {"fprq", "\\fprq1 a\\fprq2 b",
     "\x7F\x48"
     "a\x7F\x40"
     "b"},
    {"plain checks the default font", "\\deff2\\plain a\\f0 b\\plain c",
     "\x7F\x48"
     "a\x7F\x40"
     "b\x7F\x48"
     "c"},
    {"no style code when nothing visible changed", "{\\b0 a}{\\i\\i0 b}c", "abc"},
    {"paragraph spacing", "\\sa240\\sb240 a\\par b\\cell", "a\n\n\nb\n\n\n\x7F\x8C"},
    {"spacing below a line and negative", "\\sa120\\sb-480 a\\par", "a\n"},
    {"table row", "\\trowd a\\cell b\\cell\\row",
     "\x7F\x8C"
     "a\n\x7F\x8C"
     "b\n\x7F\x8C\x7F\x8C"},
    {"line, section and page", "a\\line b\\sect c\\page", "a\nb\nc\n"},
    {"a text byte 0x7F never starts a code",
     "a\\'7fb\x7f"
     "c",
     "abc"},
    {"number text in front of the item", "{\\pntext\\f1\\'b7\\tab}\\b Item", "\x95\t\x7F\x44Item"},
    {"number text dropped by par", "{\\pntext 1.\\tab}\\par Next", "\nNext"},
    {"number text bounded to 63 bytes", "{\\pntext " + std::string(100, 'a') + "}X",
     std::string(63, 'a') + "X"},
    {"bookmark of 11 bytes", "{\\*\\bkmkstart x}Chapter One{\\*\\bkmkend x}",
     "\x7F\xDB"
     "Chapter One"},
    {"bookmark of 20 bytes", "{\\*\\bkmkstart x}abcdefghijklmnopqrst{\\*\\bkmkend x}",
     "\x7F\xDF"
     "abcdefghijklmnopqrst"},
    {"tab and quote go ahead of bookmark text",
     "{\\*\\bkmkstart x}ab\\tab c\\rquote{\\*\\bkmkend x}",
     "\t\x92\x7F\xD3"
     "abc"},
    {"style code inside bookmark text", "{\\*\\bkmkstart x}a{\\b b}{\\*\\bkmkend x}c",
     "\x7F\xD2"
     "a\x7F\x44"
     "b\x7F\x40"
     "c"},
    {"number text moves into bookmark", "{\\pntext 1.}{\\*\\bkmkstart x}Go{\\*\\bkmkend x}",
     "\x7F\xD4"
     "1.Go"},
    {"second bkmkstart does not restart", "{\\*\\bkmkstart x}ab{\\*\\bkmkstart y}c{\\*\\bkmkend x}",
     "\x7F\xD3"
     "abc"},
    {"empty bookmark writes nothing", "{\\*\\bkmkstart x}{\\*\\bkmkend x}a", "a"},
    {"bookmark without text still writes its style code",
     "{\\*\\bkmkstart x}{\\b\\'a7}{\\*\\bkmkend x}{\\b b}",
     "\x7F\x44"
     "b"},
    {"bookmark text whose end never comes is kept", "{\\*\\bkmkstart x}The End", "\x7F\xD7The End"},
    {"multi-byte and empty map entries", "a\\'85b\\'a7c", "a...bc"},
    {"middle dot in body text goes through the map", "\\'b7", "\xB7"},
    {"footnote", "a{\\footnote text}b",
     "a\x7F\x8C\xB6text\x7F\x8C"
     "b"},
    {"left indents", "\\li720 a\\li270 b\\li2880 c\\li-100 d\\li99999 e",
     "\x7F\xC4"
     "a\x7F\xC2"
     "b\x7F\xCF"
     "c\x7F\xC0"
     "d\x7F\xCF"
     "e\x7F\xC0"},
    {"first-line indents", "\\fi-360 a\\fi180 b\\fi2000 c\\fi-9000 d\\fi0 e\\fi-90 f",
     "\x7F\xFE"
     "a\x7F\xF1"
     "b\x7F\xF7"
     "c\x7F\xF8"
     "d\x7F\xF0"
     "e\x7F\xFF"
     "f\x7F\xF0"},
    {"indents restored at group end", "{\\li720\\fi-360 a}b",
     "\x7F\xC4\x7F\xFE"
     "a\x7F\xF0\x7F\xC0"
     "b"},
    {"alignment", "\\qc a{\\qr b}\\qj c\\ql d",
     "\x7F\x83"
     "a\x7F\x81"
     "b\x7F\x83\x7F\x82"
     "c\x7F\x80"
     "d"},
    {"pard resets paragraph format", "\\li720\\fi-360\\qr\\sa480 a\\pard b\\par",
     "\x7F\xC4\x7F\xFE\x7F\x81"
     "a\x7F\xF0\x7F\xC0\x7F\x80"
     "b\n"},
    {"fldinst dropped, fldrslt kept", "{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt text}}",
     "text"},
    {"header and info dropped", "{\\header head}{\\info{\\title T}}body", "body"},
    {"doctemp drops the rest of its group", "{a\\doctemp b}c", "ac"},
    {"caps affects letters without entries", "\\caps abc xyz\\caps0 xyz", "abc XYZxyz"},
    {"colour", "\\cf1 a",
     "\x7F\x93\x7F\x95\x7F\x98"
     "a"},
    {"colour restored at group end, unknown colour ignored", "{\\cf1 a}\\cf7 b",
     "\x7F\x93\x7F\x95\x7F\x98"
     "a\x7F\x90\x7F\x94\x7F\x98"
     "b"},
    {"heading styles and the based-on chain", "\\s1 a\\s2 b\\s3 c\\s4 d\\s9 e",
     "\x7F\x88"
     "a\x7F\x88"
     "b\x7F\x88\x7F\x88"
     "cde"},
    {"special characters",
     "\\emdash\\endash\\_\\emspace\\enspace\\~\\bullet\\lquote\\ldblquote\\rdblquote|",
     "---   \x95\x91\x93\x94|"},
    {"starred unknown destination dropped", "{\\*\\themedata 0123abcd}{\\*\\unknown{\\nested x}y}a",
     "a"},
    {"starred known destination kept", "{\\*\\ftnsep sep}a", "sepa"},
    {"unknown word without star keeps its text", "{\\unknownword text}", "text"},
    {"star not at a group start drops nothing", "a{\\b\\*\\unknown b}c",
     "a\x7F\x44"
     "b\x7F\x40"
     "c"},
};

TEST_F(WriterBytesTest, WritesExpectedBytes) {
  for (const BytesCase& c : kBytesCases) {
    SCOPED_TRACE(c.name);
    const std::string got = convert(document(c.body));
    EXPECT_EQ(hex(got), hex("\x7F\x40" + c.expected));
  }
  EXPECT_TRUE(messages.empty()) << messages.front();
}

// The reader hands runs of plain text to the writer in one call; whatever
// the writer's state, the bytes, and the position a fatal error reports,
// must be those of one token per byte.
TEST_F(WriterBytesTest, TextRunsWriteWhatSingleTokensWrite) {
  std::vector<std::string> docs;
  for (const BytesCase& c : kBytesCases) docs.push_back(document(c.body));
  for (const char* file : {"lo-garden-notes.rtf", "lo-orchard.rtf", "lo-river-journal.rtf"}) {
    docs.push_back(readFile(fs::path(TAMSEL_SOURCE_DIR) / "tests/data/rtfwriter" / file));
  }
  // Random documents from fragments that change the writer's state between
  // and inside runs: styles, colours, caps, fonts (Symbol switches the
  // character set; \mac and \ansi read other maps mid-document), number
  // text, bookmarks, bytes with multi-byte, empty or missing map entries,
  // NUL, line ends, and unbalanced braces (a fatal error after a run reports
  // its position).
  const char* const fragments[] = {
      "abc def ghij",
      "qrstu vwxyz",
      "MNOP",
      " ",
      "\\'92",
      "\\'85",
      "\\'b7",
      "\\'a7",
      "{\\b ",
      "{\\i\\cf1 ",
      "}",
      "\\par ",
      "\\par\n",
      "\\\n",
      "\\line ",
      "\\caps ",
      "\\caps0 ",
      "\\scaps ",
      "\\plain ",
      "\\f1 ",
      "\\f0 ",
      "\\s2 ",
      "\\tab ",
      "\\qc ",
      "\\li720 ",
      "{\\pntext \\'b7\\tab}",
      "{\\*\\bkmkstart m}",
      "{\\*\\bkmkend m}",
      "{\\*\\unknown skipped text}",
      "<NUL>",
      "\r\n",
      "\\'7f",
      "{\\footnote note text}",
      "\\cell ",
      "\\mac ",
      "\\ansi ",
  };
  const std::size_t count = sizeof fragments / sizeof fragments[0];
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int d = 0; d < 200; ++d) {
    std::string body;
    const std::uint32_t pieces = 5 + next(60);
    for (std::uint32_t i = 0; i < pieces; ++i) {
      const std::string fragment = fragments[next(count)];
      body += fragment == "<NUL>" ? std::string(1, '\0') : fragment;
    }
    docs.push_back(d % 10 == 9 ? document(body) + "}}" : document(body));
  }
  for (bool plain : {false, true}) {
    TextWriterSetPlain(plain);
    for (std::size_t i = 0; i < docs.size(); ++i) {
      SCOPED_TRACE("document " + std::to_string(i) + (plain ? ", plain" : ""));
      const std::string single = convert(docs[i], nullptr, false);
      EXPECT_EQ(hex(convert(docs[i])), hex(single));
    }
  }
  TextWriterSetPlain(false);
}

TEST_F(WriterBytesTest, BookmarkBufferIsBounded) {
  // Characters with an empty map entry add no text to a bookmark but each
  // group around them asks for a style code: the collected text must stay
  // within its buffer and the bookmark still ends cleanly.
  std::string body = "{\\*\\bkmkstart x}";
  for (int i = 0; i < 400; ++i) body += (i % 2 ? "{\\b\\'a7}" : "{\\i\\'a7}");
  body += "ab{\\*\\bkmkend x}c";
  const std::string got = convert(document(body));
  // The buffer fills with style codes; the bookmark then ends with the one
  // text byte that still fitted, and the rest follows as plain text.
  const std::size_t mark = got.find("\x7F\xD1");
  ASSERT_NE(mark, std::string::npos) << hex(got);
  const std::string collected = got.substr(mark + 2, 255);
  EXPECT_EQ(collected.back(), 'a');
  EXPECT_EQ(hex(got.substr(mark + 2 + 255)), hex("\x7F\x40"
                                                 "bc"));
}

TEST_F(WriterBytesTest, EachDocumentStartsFromAFreshWriter) {
  const std::string b = document("{\\b x}\\cf1 y\\li720 z");
  const std::string alone = convert(b);
  // An unbalanced document leaves bold, a deep level, a colour and an open
  // bookmark and number text behind.
  convert(
      "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}{{{\\b\\cf1\\li720{\\pntext 9}"
      "{\\*\\bkmkstart q}abc");
  EXPECT_EQ(hex(convert(b)), hex(alone));
}

TEST_F(WriterBytesTest, MissingOutputMap) {
  fs::remove(dir_.path() / "palm-map");
  RTFSetDataFileOpener([](const char* name, const char* mode) -> FILE* {
    if (std::string(name) == "palm-map") return nullptr;
    return fixtureOpener(name, mode);
  });
  testing::internal::CaptureStderr();
  int ready = -1;
  const std::string got = convert(document("text"), &ready);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Can't read out map!\n");
  EXPECT_EQ(ready, 0);
  EXPECT_EQ(hex(got), hex("\x7F\x40"));
}

// ---------------------------------------------------------------------------
// RTF written by a word processor (LibreOffice, from our own sample texts),
// converted with the library directory's real maps.

TEST_F(WriterTest, WordProcessorDocumentsConvertCleanly) {
  struct Doc {
    const char* file;
    std::vector<std::string> inOrder;  // body text that must appear, in this order
  } docs[] = {
      {"lo-garden-notes.rtf",
       {"Garden Notes", "A small sample book for", "caf\xE9, na\xEFve, se\xF1or.",
        "Spring planting", "Sow the hardy annuals", "When a handful of soil",
        "Sweet peas along the north fence", "Two rows of early potatoes", "Harvest record",
        "Potatoes", "Last updated in the autumn."}},
      {"lo-orchard.rtf",
       {"Orchard Diary", "old pear", "Pruning", "\x93three Ds\x94", "Cut to an outward-facing bud",
        "Varieties", "Egremont Russet", "Prices are in \x80 and \xA3", "plain fixed-width text"}},
      {"lo-river-journal.rtf",
       {"The River Journal", "Day one.", "kingfisher", "Day two.", "wrote this by its light."}},
  };
  // What the document's tables and private destinations hold: none of it is
  // body text (page styles, the generator, style and font names).
  const char* const leaks[] = {
      "Default Page Style", "LibreOffice",         "Normal",          "Heading",
      "ListLabel",          "Footnote Characters", "Times New Roman", "DejaVu"};
  for (const Doc& d : docs) {
    SCOPED_TRACE(d.file);
    const std::string rtf = readFile(fs::path(TAMSEL_SOURCE_DIR) / "tests/data/rtfwriter" / d.file);
    ASSERT_FALSE(rtf.empty());
    const fs::path in = dir_.write("in.rtf", rtf), out = dir_.path() / "out.txt";
    ASSERT_NE(std::freopen(in.c_str(), "r", stdin), nullptr);
    FILE* f = std::fopen(out.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    RTFInitReader();
    TextWriterSetOutput(f);
    ASSERT_EQ(TextWriterInit(), 1);
    RTFReadDocument();  // a fatal error would throw
    TextWriterFinish();
    TextWriterSetOutput(nullptr);  // hands over the buffered bytes
    std::fclose(f);
    const std::string text = readFile(out);
    std::size_t pos = 0;
    for (const std::string& phrase : d.inOrder) {
      const std::size_t at = text.find(phrase, pos);
      EXPECT_NE(at, std::string::npos) << "missing or out of order: " << phrase;
      if (at != std::string::npos) pos = at + phrase.size();
    }
    for (const char* leak : leaks) EXPECT_EQ(text.find(leak), std::string::npos) << leak;
    // No hexadecimal dump: no run of 16 hexadecimal digits.
    int run = 0, longest = 0;
    for (unsigned char c : text) {
      run = std::isxdigit(c) ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    EXPECT_LT(longest, 16);
  }
}

// ---------------------------------------------------------------------------
// The RTF conversion run.

class ConvertRtfTest : public WriterTest {
 protected:
  void SetUp() override {
    WriterTest::SetUp();
    const char* old = std::getenv("RTFLIBDIR");
    savedLibDir_ = old != nullptr ? old : "";
    setenv("RTFLIBDIR", (fs::path(TAMSEL_SOURCE_DIR) / "data").c_str(), 1);
  }
  void TearDown() override {
    setenv("RTFLIBDIR", savedLibDir_.c_str(), 1);
    WriterTest::TearDown();
  }
  void setJob(const std::string& in, const std::string& temp) {
    ConversionJob& job = conversionJob();
    job.inputPath = in;
    job.tempTextPath = temp;
  }
  std::string savedLibDir_;
};

TEST_F(ConvertRtfTest, Messages) {
  const fs::path rtf = dir_.write("in.rtf", document(std::string(20000, 'a')));
  const std::string temp = (dir_.path() / "in.txt").string();
  struct Row {
    const char* name;
    std::string input, temp;
    const char* message;
  } rows[] = {
      {"no input", "", temp, "No input file"},
      {"missing input", (dir_.path() / "none.rtf").string(), temp, "Unable open input file"},
      {"directory as input", dir_.path().string(), temp, "Unable open input file"},
      {"temporary text in a missing directory", rtf.string(),
       (dir_.path() / "no" / "in.txt").string(), "Unable to create temporary text file"},
      {"temporary text cannot be written", rtf.string(), "/dev/full",
       "Unable to write temporary text file"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    setJob(r.input, r.temp);
    const char* msg = convertRtf(throwFatal);
    ASSERT_NE(msg, nullptr);
    EXPECT_STREQ(msg, r.message);
  }
}

TEST_F(ConvertRtfTest, ConvertsWithTheLibraryDirectory) {
  const fs::path rtf = dir_.write("in.rtf", document("Caf\\'e9 \\ldblquote x\\rdblquote\\par"));
  const fs::path temp = dir_.path() / "in.txt";
  setJob(rtf.string(), temp.string());
  EXPECT_EQ(convertRtf(throwFatal), nullptr);
  EXPECT_EQ(hex(readFile(temp)), hex("\x7F\x40"
                                     "Caf\xE9 \x93x\x94\n"));
}

TEST_F(ConvertRtfTest, MissingOutputMapStillSucceeds) {
  // A library directory without "palm-map": the writer says so, the
  // document is not read, and the run reports success.
  TempDir lib;
  setenv("RTFLIBDIR", lib.path().c_str(), 1);
  const fs::path rtf = dir_.write("in.rtf", document("text"));
  const fs::path temp = dir_.path() / "in.txt";
  setJob(rtf.string(), temp.string());
  testing::internal::CaptureStderr();
  EXPECT_EQ(convertRtf(throwFatal), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Can't read out map!\n");
  EXPECT_EQ(hex(readFile(temp)), hex("\x7F\x40"));
}

// ---------------------------------------------------------------------------
// End to end: the program converts RTF into a PalmDOC book.

// The text of a PalmDOC database: its text records, decoded and joined.
std::string bookText(const std::string& db) {
  using namespace palmdoc;
  const auto* p = reinterpret_cast<const uint8_t*>(db.data());
  if (db.size() < kHeaderSize) return "<short header>";
  const std::size_t records = getBigEndian16(p + kRecordCountOffset);
  if (records == 0 || db.size() < kRecordListOffset + records * kRecordEntrySize) return "<list>";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < records; ++i)
    offsets.push_back(getBigEndian32(p + recordEntryOffset(i)));
  offsets.push_back(db.size());
  const bool compressed = getBigEndian16(p + offsets[0]) == kVersionCompressed;
  std::string text;
  for (std::size_t i = 1; i < records; ++i) {
    if (offsets[i] > offsets[i + 1] || offsets[i + 1] > db.size()) return "<record offsets>";
    if (!compressed) {
      text.append(db, offsets[i], offsets[i + 1] - offsets[i]);
      continue;
    }
    std::vector<uint8_t> out;
    if (decompress(p + offsets[i], offsets[i + 1] - offsets[i], out) != nullptr) return "<codes>";
    text.append(out.begin(), out.end());
  }
  return text;
}

class CommandLineTest : public ::testing::Test {
 protected:
  int run(const std::string& args, std::string* err) {
    const std::string e = (dir_.path() / "stderr").string();
    const std::string cmd = "cd '" + dir_.path().string() + "' && TAMSEL_HOME='" +
                            dir_.path().string() + "/home' RTFLIBDIR='" + TAMSEL_SOURCE_DIR +
                            "/data' '" TAMSEL_BIN_DIR "/folioforge' " + args + " >/dev/null 2>" + e;
    const int status = std::system(cmd.c_str());
    *err = readFile(e);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  TempDir dir_;
};

TEST_F(CommandLineTest, ConvertsRtfToTheExpectedBook) {
  // Longer than one 4096-byte record, with headings, styles, a table, a
  // footnote, a bookmark, colours and the groups that must not leak.
  std::string body =
      "{\\*\\themedata 504b0304}{\\*\\latentstyles\\lsdstimax376{\\lsdlockedexcept Normal;}}"
      "{\\info{\\title Sample}}{\\s1\\fs32\\b Title\\par}\\pard "
      "Caf\\'e9 \\ldblquote x\\rdblquote{\\footnote note}\\par"
      "{\\*\\bkmkstart b}Mark{\\*\\bkmkend b}\\par"
      "\\trowd\\cellx100 a\\cell b\\cell\\row\\pard {\\cf1 red}\\par\n";
  std::string expected =
      "\x7F\x40\x7F\x88\x7F\x64Title\n\x7F\x40"
      "Caf\xE9 \x93x\x94\x7F\x8C\xB6note\x7F\x8C\n"
      "\x7F\xD4Mark\n\x7F\x8C"
      "a\n\x7F\x8C"
      "b\n\x7F\x8C\x7F\x8C"
      "\x7F\x93\x7F\x94\x7F\x98red\x7F\x90\x7F\x94\x7F\x98\n";
  for (int i = 0; i < 400; ++i) {
    body += "Paragraph " + std::to_string(i) + " of the sample.\\par ";
    expected += "Paragraph " + std::to_string(i) + " of the sample.\n";
  }
  const std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times;}}"
      "{\\colortbl;\\red255\\green0\\blue0;}"
      "{\\stylesheet{\\s0 Normal;}{\\s1 heading 1;}}\n" +
      body + "}";
  dir_.write("story.rtf", rtf);
  std::string err;
  ASSERT_EQ(run("--convert story.rtf", &err), 0) << err;
  EXPECT_EQ(err, "");
  const std::string text = bookText(readFile(dir_.path() / "story.pdb"));
  ASSERT_GT(text.size(), 4096u);
  EXPECT_EQ(hex(text), hex(expected));
  EXPECT_FALSE(fs::exists(dir_.path() / "story.txt"));  // the temporary text is removed
}

TEST_F(CommandLineTest, EarlierDocumentDoesNotChangeTheNextBook) {
  dir_.write("a.rtf", "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}{{{\\b\\cf1\\li720 a");
  fs::create_directories(dir_.path() / "alone");
  const std::string b = "{\\rtf1 {\\b x}\\cf1 y\\li720 z\\par}";
  dir_.write("b.rtf", b);
  dir_.write("alone/b.rtf", b);
  std::string err;
  ASSERT_EQ(run("--convert a.rtf b.rtf", &err), 0) << err;
  ASSERT_EQ(run("--convert alone/b.rtf", &err), 0) << err;
  EXPECT_EQ(hex(bookText(readFile(dir_.path() / "b.pdb"))),
            hex(bookText(readFile(dir_.path() / "alone" / "b.pdb"))));
}

TEST_F(CommandLineTest, FatalReaderErrorEndsTheProgram) {
  // Nesting beyond the reader's charset stack is a fatal reader error.
  dir_.write("deep.rtf", "{\\rtf1 " + std::string(200, '{') + "x" + std::string(200, '}') + "}");
  dir_.write("after.rtf", "{\\rtf1 text}");
  std::string err;
  EXPECT_EQ(run("--convert deep.rtf after.rtf", &err), 1);
  EXPECT_NE(err.find("folioforge: _RTFGetToken: stack overflow"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(dir_.path() / "after.pdb"));
}

}  // namespace
