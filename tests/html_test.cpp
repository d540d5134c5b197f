// Tests of the HTML converter: HTML in, temporary text bytes out (format
// codes included), through the real OpenSP parser and the catalog and SGML
// declaration of the library directory (data/).
#include "html/html.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "convert/job.h"
#include "html/sniff.h"
#include "palmdoc/compress.h"
#include "palmdoc/format.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

using testfiles::readFile;
using testfiles::writeFile;

// Format codes, written out for the expectations.
const std::string kPlain = "\x7F\x40";
const std::string kBold = "\x7F\x44";
const std::string kItalic = "\x7F\x42";
const std::string kHeadingMark = "\x7F\x88";
const std::string kLined = "\x7F\x8C";
const std::string kPlainSep = "\x7F\x8D";
// Builds one format code from the escape byte 0x7F and the byte b, so code(0x64) is the two bytes
// 0x7F 0x64. The expectations are spelled with it wherever no named constant exists.
std::string code(int b) { return std::string("\x7F") + static_cast<char>(b); }
// UTF-16LE with its byte-order mark.
std::string utf16le(std::u16string_view text) {
  // Writes the byte-order mark FF FE, then each code unit with its low byte first. For example,
  // U+00E9 gives E9 00 and U+201C gives 1C 20. Code units are copied as they are, so a surrogate
  // pair stays two units.
  std::string out = "\xFF\xFE";
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}
// A colour is three format codes, one per component, on the bases 0x90, 0x94 and 0x98. For
// example, colour(3, 0, 0) is 7F 93, 7F 94, 7F 98. colour(0, 0, 0) is the code sequence the
// converter writes when a colour ends.
std::string colour(int r, int g, int b) { return code(0x90 + r) + code(0x94 + g) + code(0x98 + b); }

// One table-driven expectation. The name labels failures through SCOPED_TRACE, the HTML is the
// whole input file, and the text is the exact byte content of the temporary text file.
struct Case {
  const char* name;
  std::string html;
  std::string text;
};

// Each test gets a fresh directory, the checkout's library directory and
// the converter's start-up formatting state.
class HtmlTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the XXXXXX suffix in place, so tmpl must be a writable array and not a string
  // literal.
  void SetUp() override {
    char tmpl[] = "/tmp/html_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    setenv("TAMSEL_HOME", (dir_ / "home").c_str(), 1);
    // An empty catalog list keeps any catalog configured on the machine out of the tests;
    // LibraryDirectory relies on this when it restores the same value.
    setenv("SGML_CATALOG_FILES", "", 1);
    setenv("RTFLIBDIR", TAMSEL_SOURCE_DIR "/data", 1);
    // Must come after RTFLIBDIR is set, because it derives SGML_SEARCH_PATH from that variable
    // (LibraryDirectory checks that the two are equal).
    setSgmlSearchPath();
    // The formatting state outlives a conversion (see StateCarriesToTheNextConversion), so without
    // this a test would inherit whatever the previous test left pending.
    resetHtmlFormatState();
  }
  // Removes every input, temporary text and database written under the test's own directory.
  void TearDown() override { fs::remove_all(dir_); }

  // Converts `html` (as the file `name`) and returns the temporary text.
  std::string convert(const std::string& html, const std::string& name = "page.html") {
    // The input name is chosen by the caller, so odd names such as "-" or "<OSFILE>y.html" reach
    // the converter exactly as given.
    const fs::path in = dir_ / name;
    writeFile(in, html);
    // conversionJob() hands out one shared job, so each conversion overwrites the paths of the one
    // before it.
    ConversionJob& job = conversionJob();
    job.inputPath = in.string();
    job.tempTextPath = (dir_ / "page.txt").string();
    // convertHtml returns nullptr on success and an error message otherwise; the message is
    // streamed into the failure output.
    const char* msg = convertHtml();
    EXPECT_EQ(msg, nullptr) << msg;
    // Every call writes to the same page.txt, so the result read back is always the latest
    // conversion's output.
    return readFile(job.tempTextPath);
  }

  // Each case from the start-up formatting state.
  void runCases(const std::vector<Case>& cases) {
    // SCOPED_TRACE adds the case name to any failure inside this iteration and is dropped at the
    // end of the loop body.
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // Resetting per case makes each expected text independent of the cases before it; without
      // it, a style already sent by one case would be missing from the next.
      resetHtmlFormatState();
      EXPECT_EQ(convert(c.html), c.text);
    }
  }

  // Unique per test and deleted in TearDown; all paths the tests write are built under it.
  fs::path dir_;
};

// Produces depth opening tags, the letter x, then the same number of closing tags; for example,
// depth 2 gives <blockquote><blockquote>x</blockquote></blockquote>.
std::string nestedBlockquotes(int depth) {
  std::string html;
  for (int i = 0; i < depth; ++i) html += "<blockquote>";
  html += "x";
  for (int i = 0; i < depth; ++i) html += "</blockquote>";
  return html;
}

// Models the indent codes the converter writes for nestedBlockquotes(depth). levels[i] is the
// indent after the i-th opening, and levels[0] is the base of 0.
std::string nestedBlockquotesText(int depth) {
  std::string text;
  int indent = 0;
  std::vector<int> levels{0};
  for (int i = 0; i < depth; ++i) {
    text += "\n";
    // Each level adds 2 to the indent up to a cap of 15, and a level that finds the cap already
    // reached writes no code. For depth 9 the indents are 2, 4, 6, 8, 10, 12, 14, 15, 15, so only
    // the first eight openings write 0xC0 plus the indent.
    if (indent < 15) {
      indent = std::min(indent + 2, 15);
      text += code(0xC0 + indent);
    }
    levels.push_back(indent);
  }
  text += kPlain + "x";
  // Closing a level writes the indent of the level outside it, but only when the two differ.
  // Closing the ninth level (15 inside 15) therefore writes just the line end.
  for (int i = depth; i > 0; --i) {
    if (levels[i] != levels[i - 1]) text += code(0xC0 + levels[i - 1]);
    text += "\n";
  }
  return text;
}

TEST_F(HtmlTest, ElementsWriteTheirCodes) {
  // Each expected text is the exact byte sequence, with format codes spelled through the constants
  // and code() above.
  const std::vector<Case> cases = {
      {"first text is preceded by the plain style", "<p>Hello", "\n" + kPlain + "Hello"},
      {"heading in a body that holds text", "<p>Intro<h1>Title</h1>Next",
       "\n" + kPlain + "Intro\n" + kHeadingMark + code(0x64) + "Title" + kPlain + "\n" + kPlain +
           "Next"},
      {"heading alignment and size classes", "<h3 align=center>A</h3><h6>B</h6>",
       kPlain + "\n" + code(0x83) + kHeadingMark + kBold + "A" + code(0x80) + kPlain + "\n" +
           kPlain + "\n" + kHeadingMark + code(0x24) + "B" + kPlain + "\n"},
      {"ordered list", "<ol><li>a<li>b<li>c</ol>",
       code(0xFE) + code(0xC2) + "\n1.\t" + kPlain + "a\n2.\tb\n3.\tc" + code(0xC0) + code(0xF0)},
      {"bulleted list", "<ul><li>x<li>y</ul>",
       code(0xFE) + code(0xC2) + "\n\x95\t" + kPlain + "x\n\x95\ty" + code(0xC0) + code(0xF0)},
      {"nested list keeps its first-line offset", "<ul><li>a<ol><li>b</ol></ul>",
       code(0xFE) + code(0xC2) + "\n\x95\t" + kPlain + "a" + code(0xC4) + "\n1.\tb" + code(0xC2) +
           code(0xC0) + code(0xF0)},
      {"list item outside a list counts from the base record", "<li>one<li>two",
       "\n1.\t" + kPlain + "one\n2.\ttwo"},
      {"definition list", "<dl><dt>term<dd>meaning</dl>after",
       kPlain + "\nterm\n" + code(0xC2) + "meaning" + code(0xC0) + "\n" + "after"},
      {"eight nested blockquotes reach the cap, a ninth writes nothing", nestedBlockquotes(9),
       nestedBlockquotesText(9)},
      {"centre", "<center>mid</center>", code(0x83) + kPlain + "mid" + code(0x80)},
      {"paragraph alignment ends with the paragraph", "<p align=right>r<p>l",
       "\n" + code(0x81) + kPlain + "r" + code(0x80) + "\nl"},
      {"inline styles set and clear bits of the current record",
       "<p><b>b<i>bi</i></b><u>u</u><tt>t</tt><em>e</em>",
       "\n" + kBold + "b" + code(0x46) + "bi" + code(0x41) + "u" + code(0x48) + "t" + kItalic +
           "e"},
      {"address is italic", "<address>at</address>", kItalic + "at" + kPlain},
      {"horizontal rule", "<p>a<hr>b", "\n" + kPlain + "a" + kLined + "b"},
      {"break", "<p>a<br>b", "\n" + kPlain + "a\nb"},
      {"div", "<div>d</div>e", kPlain + "\nd\ne"},
  };
  // Every case runs from the start-up state, so a case that opens with kPlain shows the initial
  // style being sent before the first text.
  runCases(cases);
}

TEST_F(HtmlTest, FontLinksAndAnchors) {
  // Only #RRGGBB values and lower-case colour names take effect; the expectations show #F00, "Red"
  // and "#" leaving the colour unchanged. A size or face that is not accepted likewise writes
  // nothing.
  const std::vector<Case> cases = {
      {"colour #FF0000", "<p><font color=\"#FF0000\">red</font> x",
       "\n" + kPlain + colour(3, 0, 0) + "red" + colour(0, 0, 0) + " x"},
      {"colour #F00 is black", "<p><font color=\"#F00\">c</font> x",
       "\n" + kPlain + colour(0, 0, 0) + "c x"},
      {"colour name", "<p><font color=\"navy\">c</font> x",
       "\n" + kPlain + colour(0, 0, 1) + "c" + colour(0, 0, 0) + " x"},
      {"colour name with a capital changes nothing", "<p><font color=\"Red\">c</font> x",
       "\n" + kPlain + "c x"},
      {"colour # without digits changes nothing", "<p><font color=\"#\">c</font> x",
       "\n" + kPlain + "c x"},
      {"size 6 is large", "<p><font size=\"6\">big</font> x",
       "\n" + code(0x60) + "big" + kPlain + " x"},
      {"relative size changes nothing", "<p><font size=\"+1\">big</font> x",
       "\n" + kPlain + "big x"},
      {"face Courier and a leading part of it", "<p><font face=\"Cour\">c</font> x",
       "\n" + code(0x48) + "c" + kPlain + " x"},
      {"face longer than Courier", "<p><font face=\"Courier New\">c</font> x",
       "\n" + kPlain + "c x"},
      {"name anchor", "<p><a name=\"sec1\">Here</a>",
       "\n" + code(0x89) + "sec1" + code(0x8A) + kPlain + "Here"},
      {"link", "<p><a href=\"x.html\">link</a> after",
       "\n" + code(0x50) + colour(0, 0, 3) + "link" + kPlain + colour(0, 0, 0) + " after"},
  };
  runCases(cases);
}

TEST_F(HtmlTest, Tables) {
  // Each row and cell writes a separator code. With border 0 it is kPlainSep; with a border it is
  // kLined, the same code a horizontal rule writes.
  const std::vector<Case> cases = {
      {"border 0: plain separators", "<table border=\"0\"><tr><td>c</td></tr></table>",
       kPlainSep + kPlainSep + kPlainSep + kPlainSep + kPlainSep + kPlain + "c" + kPlainSep},
      {"with a border: lined separators, header cells bold",
       "<table border=1><tr><th>h<td>d</table>",
       kLined + kLined + kLined + kLined + kLined + kBold + "h" + kPlain + kLined + kPlain + "d" +
           kLined},
      {"a cell inside bold text is plain, bold comes back after the row",
       "<b>bold<table border=\"0\"><tr><td>cell</td></tr></table>after</b>",
       kBold + "bold" + kPlainSep + kPlainSep + kPlainSep + kPlainSep + kPlainSep + kPlain +
           "cell" + kBold + kPlainSep + "after"},
  };
  runCases(cases);
}

TEST_F(HtmlTest, CharacterData) {
  // Line ends, including a blank line, collapse into one space, while runs of spaces inside a line
  // are kept. That is why "three   four" keeps its three blanks.
  const std::vector<Case> cases = {
      {"line ends and blank lines between words are one space", "<p>one\ntwo\n\nthree   four",
       "\n" + kPlain + "one two three   four"},
      {"white space after a break is dropped", "<p>a<br> <i>b</i>",
       "\n" + kPlain + "a\n" + kItalic + "b"},
      {"CRLF source", "<p>one\r\ntwo\r\n", "\n" + kPlain + "one two"},
      {"preformatted text keeps its blanks and line ends",
       "<pre>\n  line1\n\tline2  x\n</pre> <b>y</b>",
       kPlain + "  line1\n\tline2  x " + kBold + "y"},
      {"comments and processing instructions leave nothing", "<p>a<!-- c -->b<?pi x?>c",
       "\n" + kPlain + "abc"},
      {"head text never reaches the file",
       "<html><head><title>Title</title></head><body><p>b</body></html>", "\n" + kPlain + "b"},
      {"scripts and style sheets in the body leave nothing",
       "<p>a<script type=\"text/javascript\">if (x < 1) document.write(\"<b>\");</script>b"
       "<style type=\"text/css\">p { color: red }</style>c",
       "\n" + kPlain + "abc"},
      {"a document without body text", "<title>Only a title</title>", ""},
      {"references", "<p>a&nbsp;b&#8217;c&#x2022;d&rsquo;e&mdash;f&amp;g",
       "\n" + kPlain +
           "a\xA0"
           "b\x92"
           "c\x95"
           "d\x92"
           "e\x97"
           "f&g"},
  };
  runCases(cases);
}

// Characters above U+00FF are written through the output map; characters
// without a Palm form become "?", and the format-code escape never appears
// as text.
TEST_F(HtmlTest, UnicodeToPalm) {
  // Each reference is placed between brackets in a paragraph, so an empty expected string proves
  // that nothing at all was written for it.
  const struct {
    const char* ref;
    std::string bytes;
  } cases[] = {
      {"&#x2019;", "\x92"}, {"&#x2014;", "\x97"}, {"&#x2022;", "\x95"}, {"&#x201C;", "\x93"},
      {"&#x2026;", "\x85"}, {"&#xE9;", "\xE9"},   {"&#xA0;", "\xA0"},   {"&#x4E2D;", "?"},
      {"&#x1F600;", "?"},   {"&#127;", ""},
  };
  // The state is reset per reference so every expectation begins with the initial kPlain.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ref);
    resetHtmlFormatState();
    EXPECT_EQ(convert(std::string("<p>[") + c.ref + "]"), "\n" + kPlain + "[" + c.bytes + "]");
  }
}

TEST_F(HtmlTest, StateCarriesToTheNextConversion) {
  // These four calls deliberately skip resetHtmlFormatState, so each expectation depends on the
  // ones before it; reordering or inserting conversions changes the results.
  EXPECT_EQ(convert("<p>first"), "\n" + kPlain + "first");
  // The style code went out with the first text; the next conversion in
  // the same run does not repeat it.
  EXPECT_EQ(convert("<p>second"), "\nsecond");
  // A style left pending at the end of a document is written before the
  // next document's first text.
  EXPECT_EQ(convert("<p>x<b></b>"), "\nx");
  EXPECT_EQ(convert("<p>y"), "\n" + kPlain + "y");
}

// Pages as people have them: each must give its body text, in order, and
// nothing else.
TEST_F(HtmlTest, RealWorldPages) {
  // The same words in each encoding must end up as these single bytes. They are byte for byte the
  // input of the Windows-1252 case, and a UTF-8 input's multi-byte characters must collapse into
  // them.
  const std::string para = "\n" + kPlain + "Caf\xE9 \x93quoted\x94 \x97 dash";
  // Expected texts show that head content, document type declarations, XML declarations, images
  // and frames leave nothing; only body text and its codes remain.
  const std::vector<Case> cases = {
      {"HTML5 document type",
       "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
       "<title>T</title>\n</head>\n<body>\n<p>First para.</p>\n<p>Second.</p>\n</body>\n</html>\n",
       "\n" + kPlain + "First para. \nSecond."},
      {"no document type",
       "<html><head><title>T</title></head><body><p>Body text</p></body></html>\n",
       "\n" + kPlain + "Body text"},
      {"fragment without title or body", "<p>First\n<p>Second\n", "\n" + kPlain + "First\nSecond"},
      {"fragment of table cells", "<!-- cut from a page -->\n<td>one<td>two",
       kPlainSep + kPlain + "one" + kPlainSep + kPlain + "two"},
      {"HTML 4.01 Strict with an http system identifier",
       "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" "
       "\"http://www.w3.org/TR/html4/strict.dtd\">\n<p>Strict <b>text</b>",
       "\n" + kPlain + "Strict " + kBold + "text"},
      {"HTML 4.01 Frameset: the text for browsers without frames",
       "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Frameset//EN\">\n<html><head><title>F</title>"
       "</head><frameset cols=\"50%,50%\"><frame src=\"a.html\"><noframes><body><p>No frames"
       "</body></noframes></frameset></html>",
       "\n" + kPlain + "No frames"},
      {"HTML 3.2", "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\n<p>Old page",
       "\n" + kPlain + "Old page"},
      {"XHTML 1.0 with empty elements",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
       "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n"
       "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\"><head><title>T</title>"
       "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" /></head>"
       "<body><p>One<br />two<br/>three <img src=\"a.png\" alt=\"\" /> four</p></body></html>",
       "\n" + kPlain + "One\ntwo\nthree  four"},
      {"UTF-8 without a byte-order mark",
       "<meta charset=\"utf-8\"><p>Caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x80\x94 dash",
       para},
      {"UTF-8 with a byte-order mark",
       "\xEF\xBB\xBF<p>Caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x80\x94 dash", para},
      {"UTF-16 with a byte-order mark", utf16le(u"<p>Caf\u00E9 \u201Cquoted\u201D \u2014 dash"),
       para},
      {"ISO-8859-1", "<meta charset=\"iso-8859-1\"><p>Caf\xE9 na\xEFve",
       "\n" + kPlain + "Caf\xE9 na\xEFve"},
      {"Windows-1252", "<p>Caf\xE9 \x93quoted\x94 \x97 dash", para},
      {"unquoted addresses with a slash",
       "<p>0 <a href=docs/intro.html>one</a> 1 <img src=img/x.png alt=pic> 2",
       "\n" + kPlain + "0 " + code(0x50) + colour(0, 0, 3) + "one" + kPlain + colour(0, 0, 0) +
           " 1  2"},
      {"HTML5 elements around text",
       "<!DOCTYPE html><body><nav><a href=\"/\">Home</a></nav><article><section>"
       "<h2>Head</h2><p>Para</p></section></article></body>",
       code(0x50) + colour(0, 0, 3) + "Home" + kPlain + colour(0, 0, 0) + "\n" + kHeadingMark +
           code(0x64) + "Head" + kPlain + "\n\n" + kPlain + "Para"},
      {"entities and numeric references", "<p>a&nbsp;b&rsquo;c&#8212;d&#x2022;e",
       "\n" + kPlain +
           "a\xA0"
           "b\x92"
           "c\x97"
           "d\x95"
           "e"},
  };
  runCases(cases);
}

// A file name is only a file name: never a formal system identifier, never
// looked up along the search path.
TEST_F(HtmlTest, FileNamesAreOnlyFileNames) {
  // Names that resemble SGML storage syntax, entity or tag characters, a lone "-", the catalog's
  // own name, and a non-UTF-8 byte must all be opened as plain files in the test directory.
  const char* names[] = {"<LITERAL>x.html", "<OSFILE>y.html",          "a b&c;<d>.html", "-",
                         "catalog",         "caf\xE9 (not UTF-8).html"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    resetHtmlFormatState();
    EXPECT_EQ(convert("<p>mine", name), "\n" + kPlain + "mine");
  }

  // A relative name that exists only in the library directory is not found.
  const fs::path cwd = fs::current_path();
  // The working directory is process-wide; it is changed only around this one conversion and
  // restored by the EXPECT-only code below, so a failing check still runs the restore.
  fs::current_path(dir_);
  ConversionJob& job = conversionJob();
  job.inputPath = "html.dcl";
  job.tempTextPath = "out.txt";
  EXPECT_STREQ(convertHtml(), "Unable open input file");
  fs::current_path(cwd);
}

// Deep nesting is bounded by the input, not by a fixed stack.
TEST_F(HtmlTest, DeepNesting) {
  // 20000 nested font elements must parse without a fixed limit. The expected text holds one
  // colour change in and one out, so a colour equal to the current one writes nothing.
  constexpr int kDepth = 20000;
  std::string html = "<p>";
  for (int i = 0; i < kDepth; ++i) html += "<font color=red>";
  html += "deep";
  for (int i = 0; i < kDepth; ++i) html += "</font>";
  html += " out";
  // After all elements close, the colour codes return to black before " out"; the next conversion
  // then needs no kPlain because the style was already sent.
  EXPECT_EQ(convert(html), "\n" + kPlain + colour(3, 0, 0) + "deep" + colour(0, 0, 0) + " out");
  // The stack is back at its base: the next document starts plain.
  EXPECT_EQ(convert("<p>next"), "\nnext");
}

// A page that arrives through a pipe is read once and parsed in full.
TEST_F(HtmlTest, PipeInput) {
  // A named pipe cannot be reopened or re-read, so this proves the converter reads the input in
  // one pass.
  const fs::path fifo = dir_ / "piped.html";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const pid_t writer = fork();
  ASSERT_GE(writer, 0);
  // In the child, fopen for writing blocks until the converter opens the pipe for reading. _exit
  // skips the atexit handlers and test framework teardown that belong to the parent.
  if (writer == 0) {
    std::FILE* f = std::fopen(fifo.c_str(), "wb");
    if (f != nullptr) {
      std::fputs("<p>through a pipe", f);
      std::fclose(f);
    }
    _exit(0);
  }
  ConversionJob& job = conversionJob();
  job.inputPath = fifo.string();
  job.tempTextPath = (dir_ / "piped.txt").string();
  EXPECT_EQ(convertHtml(), nullptr);
  int status = 0;
  // Reaps the writer only after the conversion has read to end of file, which happens once the
  // child closes its end.
  waitpid(writer, &status, 0);
  EXPECT_EQ(readFile(dir_ / "piped.txt"), "\n" + kPlain + "through a pipe");
}

TEST_F(HtmlTest, Failures) {
  ConversionJob& job = conversionJob();

  // An empty input path is refused before the temporary text file is created, as the next check
  // shows.
  job.inputPath = "";
  job.tempTextPath = (dir_ / "a.txt").string();
  EXPECT_STREQ(convertHtml(), "Invalid filename argument");
  EXPECT_FALSE(fs::exists(dir_ / "a.txt"));

  // A missing input fails when it is opened and also leaves no temporary text behind.
  job.inputPath = (dir_ / "missing.html").string();
  EXPECT_STREQ(convertHtml(), "Unable open input file");
  EXPECT_FALSE(fs::exists(dir_ / "a.txt"));

  // A directory opens under POSIX but cannot be read as a page; it gets the same message as a
  // missing file.
  job.inputPath = dir_.string();  // a directory
  EXPECT_STREQ(convertHtml(), "Unable open input file");

  // The temporary text cannot be created: reported, not an empty success.
  writeFile(dir_ / "in.html", "<p>x");
  // The input is valid here, so the only failure is the temporary text's parent directory, which
  // does not exist.
  job.inputPath = (dir_ / "in.html").string();
  job.tempTextPath = (dir_ / "no-such-dir" / "a.txt").string();
  EXPECT_STREQ(convertHtml(), "Unable to create temporary text file");
}

TEST_F(HtmlTest, LibraryDirectory) {
  // Without a catalog the parser has no document type: it still succeeds,
  // and a fragment without a body tag gives no text (only the paragraph's
  // line end).
  fs::create_directory(dir_ / "lib");
  // An empty library directory has no catalog or declaration. setSgmlSearchPath then sets
  // SGML_SEARCH_PATH to exactly this directory.
  setenv("RTFLIBDIR", (dir_ / "lib").c_str(), 1);
  setSgmlSearchPath();
  EXPECT_STREQ(std::getenv("SGML_SEARCH_PATH"), (dir_ / "lib").c_str());
  // Without a document type, the text of a fragment is lost; only the paragraph's line end
  // remains.
  EXPECT_EQ(convert("<p>x"), "\n");
  // Nor does another catalog of the machine stand in for it.
  setenv("SGML_CATALOG_FILES", TAMSEL_SOURCE_DIR "/data/catalog", 1);
  // The catalog named in SGML_CATALOG_FILES is ignored, and the variable itself is left unchanged.
  // It is emptied again afterwards so later steps run as in SetUp.
  resetHtmlFormatState();
  EXPECT_EQ(convert("<p>x"), "\n");
  EXPECT_STREQ(std::getenv("SGML_CATALOG_FILES"), TAMSEL_SOURCE_DIR "/data/catalog");
  setenv("SGML_CATALOG_FILES", "", 1);

  // A file named "catalog" in the current directory is not ours.
  setenv("RTFLIBDIR", TAMSEL_SOURCE_DIR "/data", 1);
  // The search path is restored to the real library before the decoy catalog is written.
  setSgmlSearchPath();
  writeFile(dir_ / "catalog", "SGMLDECL \"nonexistent.dcl\"\n");
  const fs::path cwd = fs::current_path();
  fs::current_path(dir_);
  resetHtmlFormatState();
  // The catalog in the working directory names a declaration that does not exist. Because that
  // catalog is not read, the normal result, with the line end joined into a space, still comes
  // out.
  EXPECT_EQ(convert("<p>a\nb"), "\n" + kPlain + "a b");
  fs::current_path(cwd);

  // With RTFLIBDIR unset the search path stays as it was.
  unsetenv("RTFLIBDIR");
  // With RTFLIBDIR unset, setSgmlSearchPath returns nullptr and leaves an existing
  // SGML_SEARCH_PATH as it was.
  setenv("SGML_SEARCH_PATH", "/elsewhere", 1);
  EXPECT_EQ(setSgmlSearchPath(), nullptr);
  EXPECT_STREQ(std::getenv("SGML_SEARCH_PATH"), "/elsewhere");
  // The environment is process-wide, so RTFLIBDIR is put back to the value SetUp uses.
  setenv("RTFLIBDIR", TAMSEL_SOURCE_DIR "/data", 1);
}

TEST(HtmlSniff, EncodingAndDocumentType) {
  using html_internal::sniffBytes;
  // openBody has a default of false, so cases written with four values expect it to be false.
  const struct {
    const char* name;
    std::string bytes;
    bool utf8;
    const char* publicId;
    bool openBody = false;
  } cases[] = {
      {"ASCII", "<p>plain", false, ""},
      {"byte-order mark", "\xEF\xBB\xBF<p>plain", true, ""},
      {"valid UTF-8", "<p>caf\xC3\xA9 \xF0\x9F\x98\x80", true, ""},
      {"Latin-1", "<p>caf\xE9", false, ""},
      {"overlong form", "<p>\xC0\xAF", false, ""},
      {"surrogate", "<p>\xED\xA0\x80", false, ""},
      {"cut short at the end", "<p>\xE2\x80", false, ""},
      {"above U+10FFFF", "<p>\xF4\x90\x80\x80", false, ""},
      {"strict, after a comment and an XML declaration",
       "<?xml version=\"1.0\"?>\n<!-- c -->\n<!doctype html public\n  \"-//W3C//DTD  HTML "
       "4.01//EN\">",
       false, "-//W3C//DTD HTML 4.01//EN"},
      {"case of the identifier", "<!DOCTYPE HTML PUBLIC '-//w3c//dtd html 3.2 final//en'>", false,
       "-//W3C//DTD HTML 3.2 Final//EN"},
      {"XHTML is not one of ours",
       "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" \"x.dtd\">", false, ""},
      {"HTML5", "<!DOCTYPE html>", false, ""},
      {"UTF-16 is told by its byte-order mark", "\xFE\xFF\0<", false, ""},
      {"unterminated comment", "<!-- <!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">", false,
       ""},
      {"list item first", "<!DOCTYPE html [ <!ENTITY x \"]>\"> ]>\n<!-- <p> -->\n<li>x", false, "",
       true},
      {"table row first", "<?xml version='1.0'?><TR><td>x", false, "", true},
      {"text before the list item", "text<li>x", false, "", false},
      {"paragraph first", "<p><li>x", false, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Expectations show the UTF-8 check is strict: overlong forms, surrogates, sequences cut
    // short, and values above U+10FFFF all count as not UTF-8. A public identifier is returned
    // with its blanks collapsed and in canonical case, but only for the HTML versions it knows.
    const html_internal::InputShape shape = sniffBytes(c.bytes);
    EXPECT_EQ(shape.utf8, c.utf8);
    EXPECT_EQ(shape.publicId, c.publicId);
    EXPECT_EQ(shape.openBody, c.openBody);
  }
  // A known public identifier gives a DOCTYPE with an internal subset that redefines head.content.
  // A fragment that opens inside the body gets the Transitional identifier, ISINDEX in
  // head.content, and an opening BODY tag appended.
  EXPECT_EQ(html_internal::prologFor({.utf8 = false,
                                      .utf16 = html_internal::InputShape::Utf16::kNo,
                                      .publicId = "-//W3C//DTD HTML 4.01//EN",
                                      .openBody = false}),
            "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" "
            "[<!ENTITY % head.content \"TITLE? & BASE?\">]>");
  html_internal::InputShape fragment;
  fragment.openBody = true;
  EXPECT_EQ(html_internal::prologFor(fragment),
            "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
            "[<!ENTITY % head.content \"TITLE? & ISINDEX? & BASE?\">]><BODY>");
}

// Unquoted attribute values with a "/" are quoted; nothing else changes.
TEST(HtmlSniff, SlashValueQuoter) {
  // A value is quoted only when it is unquoted and contains "/". Double quotes are used unless the
  // value holds a double quote, in which case single quotes are used.
  const struct {
    const char* name;
    std::string in;
    std::string out;
  } cases[] = {
      {"relative link", "<a href=docs/intro.html>x</a>", "<a href=\"docs/intro.html\">x</a>"},
      {"several attributes", "<img src=img/a.png alt=pic width=10>",
       "<img src=\"img/a.png\" alt=pic width=10>"},
      {"absolute address", "<A HREF = http://example.org/>l</A>",
       "<A HREF = \"http://example.org/\">l</A>"},
      {"value holding a double quote", "<a title=a/\"b\">", "<a title='a/\"b\"'>"},
      {"quoted values and empty elements stay",
       "<a href=\"a/b\" title='c/d'><br/><br /><img src=x />",
       "<a href=\"a/b\" title='c/d'><br/><br /><img src=x />"},
      {"text, comments, declarations, end tags",
       "a/b <!-- <a href=x/y> --> <!DOCTYPE x [ <!ENTITY e \"<a href=p/q>\"> ]> </a href=x/y>",
       "a/b <!-- <a href=x/y> --> <!DOCTYPE x [ <!ENTITY e \"<a href=p/q>\"> ]> </a href=x/y>"},
      {"script content stays", "<script>if (a<b) x = '<a href=p/q>';</script><a href=r/s>",
       "<script>if (a<b) x = '<a href=p/q>';</script><a href=\"r/s\">"},
      {"a tag cut off by the end", "<a href=x/y", "<a href=x/y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Fed whole, and one byte at a time.
    html_internal::SlashValueQuoter whole;
    // finish is needed after the last feed. It emits bytes still held back, which is how the
    // cut-off tag "<a href=x/y" comes out unchanged.
    std::string out;
    whole.feed(c.in, &out);
    whole.finish(&out);
    EXPECT_EQ(out, c.out);
    // sniffBytes sets quoteValues exactly when the quoter would change the input, so unchanged
    // inputs must report false.
    EXPECT_EQ(html_internal::sniffBytes(c.in).quoteValues, c.in != c.out);
    html_internal::SlashValueQuoter bytewise;
    std::string out2;
    // Feeding one byte at a time proves the quoter carries its tag, quote and script state across
    // feed calls.
    for (char ch : c.in) bytewise.feed(std::string_view(&ch, 1), &out2);
    bytewise.finish(&out2);
    EXPECT_EQ(out2, c.out);
  }
}

// utf16ToUtf8 reads from a file descriptor and writes to a FILE*. The endianness flag selects the
// byte order of each code unit, and a leading byte-order mark is dropped.
TEST(HtmlSniff, Utf16ToUtf8) {
  const struct {
    const char* name;
    std::string utf16;
    bool bigEndian;
    std::string utf8;
  } cases[] = {
      {"little-endian, mark dropped",
       std::string("\xFF\xFE"
                   "a\0\xE9\0\x19\x20",
                   8),
       false, "a\xC3\xA9\xE2\x80\x99"},
      {"big-endian",
       std::string("\xFE\xFF\0"
                   "a\x20\x14",
                   6),
       true, "a\xE2\x80\x94"},
      {"surrogate pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), false, "\xF0\x9F\x98\x80"},
      {"unpaired surrogates and an odd last byte",
       std::string("\xFF\xFE\x00\xDC"
                   "a\0\x3D\xD8"
                   "b\0"
                   "c",
                   11),
       false,
       "\xEF\xBF\xBD"
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD"},
  };
  // In the last case, a lone low surrogate, a high surrogate followed by "b", and the odd trailing
  // byte each become U+FFFD (EF BF BD).
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    ASSERT_TRUE(in != nullptr && out != nullptr);
    std::fwrite(c.utf16.data(), 1, c.utf16.size(), in);
    // The input is written through stdio but read through its descriptor. fflush moves the bytes
    // to the file, and rewind resets the shared offset so reading starts at byte 0.
    std::fflush(in);
    std::rewind(in);
    EXPECT_TRUE(html_internal::utf16ToUtf8(fileno(in), out, c.bigEndian));
    std::rewind(out);
    std::string got;
    for (int ch; (ch = std::fgetc(out)) != EOF;) got.push_back(static_cast<char>(ch));
    EXPECT_EQ(got, c.utf8);
    std::fclose(in);
    std::fclose(out);
  }
}

// The text of a PalmDOC database, decoded record by record.
std::string bookText(const fs::path& pdb) {
  // Record 0 is skipped; each later record runs from its entry's offset to the next entry's
  // offset, or to the end of the file for the last one.
  const std::string db = readFile(pdb);
  const auto* p = reinterpret_cast<const uint8_t*>(db.data());
  if (db.size() < palmdoc::kHeaderSize) return "<short>";
  const unsigned records = palmdoc::getBigEndian16(p + palmdoc::kRecordCountOffset);
  std::string text;
  for (unsigned i = 1; i < records; ++i) {
    const std::size_t start = palmdoc::getBigEndian32(p + palmdoc::recordEntryOffset(i));
    const std::size_t end = i + 1 < records
                                ? palmdoc::getBigEndian32(p + palmdoc::recordEntryOffset(i + 1))
                                : db.size();
    std::vector<uint8_t> out;
    // decompress returns nullptr on success; any message makes the whole result the marker "<bad
    // record>", so a broken record cannot pass as text.
    if (palmdoc::decompress(p + start, end - start, out) != nullptr) return "<bad record>";
    text.append(out.begin(), out.end());
  }
  return text;
}

// Runs the built program as a separate process. The mixed-case ".Html" extension must still be
// read as HTML, and the database is written next to the input as Book.pdb.
TEST_F(HtmlTest, EndToEndThroughTheProgram) {
  const fs::path in = dir_ / "Book.Html";
  writeFile(in,
            "<html><head><title>T</title></head><body><h1>Title</h1>\n"
            "<p>It&rsquo;s <b>here</b>.</body></html>\n");
  // Book.txt already holds the name a temporary text would normally take; the final check proves
  // the program wrote its text elsewhere and left this file intact.
  writeFile(dir_ / "Book.txt", "an earlier file that must survive");
  const std::string cmd = std::string(TAMSEL_BIN_DIR "/folioforge --convert '") + in.string() +
                          "' > '" + (dir_ / "out.log").string() + "' 2>&1";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  // On a non-zero exit status, the program's combined stdout and stderr are printed with the
  // failure.
  EXPECT_EQ(WEXITSTATUS(status), 0) << readFile(dir_ / "out.log");
  EXPECT_EQ(bookText(dir_ / "Book.pdb"), kPlain + "\n" + kHeadingMark + code(0x64) + "Title" +
                                             kPlain + "\n\n" + kPlain + "It\x92s " + kBold +
                                             "here" + kPlain + ".");
  EXPECT_EQ(readFile(dir_ / "Book.txt"), "an earlier file that must survive");
}

}  // namespace
