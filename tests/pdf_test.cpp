// Tests of the PDF converter: documents written by a small PDF writer below
// (and encrypted with qpdf) converted through convertPdf and through the
// Convert action; the UTF-8 decoder and the ".xpdfrc" reader on their own.
#include "pdf/pdf.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "convert/driver.h"
#include "convert/job.h"
#include "palmdoc/compress.h"
#include "palmdoc/format.h"
#include "pdf/utf8.h"
#include "pdf/xpdfrc.h"
#include "rtfwriter/palmtext.h"
#include "test_files.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

using testfiles::readFile;
using testfiles::writeFile;

constexpr const char* kOpenError = "Error opening input file";
constexpr const char* kCopyForbidden = "Copying of text from this document is not allowed.";

// A minimal PDF writer: pages of text lines in two standard fonts, F1
// Helvetica with WinAnsiEncoding and F2 Symbol (whose "a b g" are α β γ).
// A line is a list of runs; each run switches to its font.
struct Run {
  int font;  // 1 or 2
  std::string bytes;
};
using Line = std::vector<Run>;
using Page = std::vector<Line>;

std::string pdfString(const std::string& bytes) {
  std::string s = "(";
  for (const char c : bytes) {
    if (c == '(' || c == ')' || c == '\\') s += '\\';
    s += c;
  }
  return s + ")";
}

// A document whose pages have the given content streams.
std::string makePdfFromContents(const std::vector<std::string>& contents) {
  std::vector<std::string> objects;  // object i + 1
  std::string kids;
  for (std::size_t i = 0; i < contents.size(); ++i) kids += std::to_string(5 + 2 * i) + " 0 R ";
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " +
                    std::to_string(contents.size()) + " >>");
  objects.push_back(
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>");
  for (std::size_t i = 0; i < contents.size(); ++i) {
    objects.push_back(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << "
        "/F1 3 0 R /F2 4 0 R >> >> /Contents " +
        std::to_string(6 + 2 * i) + " 0 R >>");
    objects.push_back("<< /Length " + std::to_string(contents[i].size()) + " >>\nstream\n" +
                      contents[i] + "endstream");
  }
  std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (const std::size_t off : offsets) {
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", off);
    pdf += entry;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

std::string makePdf(const std::vector<Page>& pages) {
  std::vector<std::string> contents;
  for (const Page& page : pages) {
    std::string content = "BT 14 TL 72 734 Td\n";
    for (const Line& line : page) {
      for (std::size_t r = 0; r < line.size(); ++r) {
        content += "/F" + std::to_string(line[r].font) + " 12 Tf " + pdfString(line[r].bytes) +
                   (r == 0 ? " '\n" : " Tj\n");
      }
    }
    contents.push_back(content + "ET\n");
  }
  return makePdfFromContents(contents);
}

Line text(const std::string& bytes) { return {{1, bytes}}; }

// `count` pages, each holding the line "This is page N."
std::vector<Page> numberedPages(int count) {
  std::vector<Page> pages;
  for (int i = 1; i <= count; ++i)
    pages.push_back({text("This is page " + std::to_string(i) + ".")});
  return pages;
}

// What the library writes for a page of one line: the line, an empty line
// ending the page's last block, and a form feed.
std::string numberedText(int count) {
  std::string s;
  for (int i = 1; i <= count; ++i) s += "This is page " + std::to_string(i) + ".\n\n\f";
  return s;
}

std::string palm(std::u32string_view chars) {
  std::string s;
  for (const char32_t c : chars) appendPalmText(c, s);
  return s;
}

// A fresh directory and HOME for each test; the job names files inside it.
class PdfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/pdf_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    fs::create_directory(dir_ / "home");
    const char* home = std::getenv("HOME");
    savedHome_ = home ? home : "";
    setenv("HOME", (dir_ / "home").c_str(), 1);
    setenv("TAMSEL_HOME", (dir_ / "home").c_str(), 1);
  }
  void TearDown() override {
    setenv("HOME", savedHome_.c_str(), 1);
    fs::remove_all(dir_);
  }

  // Writes `pdf` as NAME.pdf and points the job at it.
  fs::path writePdf(const std::string& name, const std::string& pdf) {
    const fs::path p = dir_ / (name + ".pdf");
    writeFile(p, pdf);
    deriveJobNames(p.c_str(), nullptr, nullptr);
    return p;
  }

  // Runs convertPdf on `pdf`; returns its message ("" for success) and
  // leaves the text in `text_`.
  std::string convert(const std::string& name, const std::string& pdf) {
    writePdf(name, pdf);
    const char* msg = convertPdf();
    text_ = readFile(conversionJob().tempTextPath);
    return msg ? msg : "";
  }

  fs::path dir_;
  std::string savedHome_;
  std::string text_;
};

TEST_F(PdfTest, EveryPageOfEachDocumentInOneRun) {
  // The page range is taken anew from each document: a 10-page document
  // after a 3-page one is written in full.
  for (const int pages : {3, 10, 1}) {
    SCOPED_TRACE(pages);
    EXPECT_EQ(convert("pages" + std::to_string(pages), makePdf(numberedPages(pages))), "");
    EXPECT_EQ(text_, numberedText(pages));
  }
}

TEST_F(PdfTest, ReadingOrderNotDrawingOrder) {
  // Two columns, the right one drawn first: the text comes out column by
  // column, left first, each column a block of its own.
  std::string content = "BT /F1 12 Tf 14 TL\n";
  for (const auto& [x, side] : {std::pair{330, "Right"}, std::pair{72, "Left"}}) {
    content += "1 0 0 1 " + std::to_string(x) + " 720 Tm\n";
    for (const char* n : {"one", "two", "three", "four"}) {
      content += "(" + std::string(side) + " column, line " + n + ".) Tj T*\n";
    }
  }
  content += "ET\n";
  EXPECT_EQ(convert("columns", makePdfFromContents({content})), "");
  EXPECT_EQ(text_,
            "Left column, line one.\nLeft column, line two.\nLeft column, line three.\n"
            "Left column, line four.\n\nRight column, line one.\nRight column, line two.\n"
            "Right column, line three.\nRight column, line four.\n\n\f");
}

TEST_F(PdfTest, TypographyAndGreekBecomePalmText) {
  // WinAnsi 92 93 94 97 95 are ’ “ ” — •; the library's 8-bit text would
  // have made them ' " " -- and dropped the Greek line.
  const std::string pdf = makePdf({{
      text("It\x92s \x93quoted\x94 \x97 dash caf\xE9 \x95 bullet"),
      {{1, "Greek: "}, {2, "abg"}},
      {{2, "abg"}},
  }});
  EXPECT_EQ(convert("typo", pdf), "");
  const std::string greek = palm(U"\u03B1\u03B2\u03B3");
  EXPECT_EQ(text_, "It\x92s \x93quoted\x94 \x97 dash caf\xE9 \x95 bullet\nGreek: " + greek + "\n" +
                       greek + "\n\n\f");
  EXPECT_FALSE(greek.empty());
}

TEST_F(PdfTest, DocumentsThatDoNotOpen) {
  const std::string good = makePdf(numberedPages(2));
  const std::size_t xref = good.find("\nxref\n") + 1;
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"plain-text", "This is not a PDF file at all.\nJust words.\n"},
      {"empty", ""},
      {"cut-before-xref", good.substr(0, xref)},
      {"header-only", "%PDF-1.4\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writePdf(c.name, c.bytes);
    const char* msg = convertPdf();
    EXPECT_STREQ(msg ? msg : "(success)", kOpenError);
    EXPECT_FALSE(fs::exists(conversionJob().tempTextPath));
  }

  deriveJobNames((dir_ / "missing.pdf").c_str(), nullptr, nullptr);
  EXPECT_STREQ(convertPdf(), kOpenError);
  deriveJobNames(dir_.c_str(), nullptr, nullptr);  // a directory
  conversionJob().tempTextPath = (dir_ / "dir.txt").string();
  EXPECT_STREQ(convertPdf(), kOpenError);
}

TEST_F(PdfTest, RepairableDamageStillConverts) {
  // The library rebuilds a cross-reference table it cannot find.
  const std::string good = makePdf(numberedPages(2));
  std::string wrongOffset = good;
  const std::size_t at = wrongOffset.rfind("startxref\n") + 10;
  wrongOffset.replace(at, wrongOffset.find('\n', at) - at, "12");
  for (const std::string& pdf : {wrongOffset, good.substr(0, good.rfind("startxref"))}) {
    EXPECT_EQ(convert("repaired", pdf), "");
    EXPECT_EQ(text_, numberedText(2));
  }
}

TEST_F(PdfTest, EncryptedDocuments) {
  const fs::path plain = dir_ / "plain.pdf";
  writeFile(plain, makePdf(numberedPages(2)));
  const struct {
    const char* name;
    const char* qpdfArgs;
    const char* message;
  } cases[] = {
      {"nocopy", "--encrypt '' owner 256 --extract=n --", kCopyForbidden},
      {"userpw", "--encrypt user owner 256 --", kOpenError},
      // Encrypted with an empty user password and copying allowed: readable.
      {"owneronly", "--encrypt '' owner 256 --", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path out = dir_ / (std::string(c.name) + ".pdf");
    const std::string cmd =
        std::string("qpdf ") + c.qpdfArgs + " '" + plain.string() + "' '" + out.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd << " (qpdf is a test dependency)";
    deriveJobNames(out.c_str(), nullptr, nullptr);
    const char* msg = convertPdf();
    EXPECT_STREQ(msg ? msg : "(success)", c.message ? c.message : "(success)");
    if (c.message == nullptr) {
      EXPECT_EQ(readFile(conversionJob().tempTextPath), numberedText(2));
    } else {
      EXPECT_FALSE(fs::exists(conversionJob().tempTextPath));
    }
  }
}

TEST_F(PdfTest, ZeroPagesGiveAnEmptyText) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(convert("nopages", makePdf({})), "");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(fs::exists(conversionJob().tempTextPath));
  EXPECT_EQ(text_, "");
  // The library's complaint goes to standard error, not into the text.
  EXPECT_NE(err.find("Invalid page count"), std::string::npos) << err;
}

TEST_F(PdfTest, TextFileThatCannotBeCreated) {
  // The converter succeeds and says so on standard error; the PalmDOC
  // writer then finds no text file.
  writePdf("book", makePdf(numberedPages(1)));
  conversionJob().tempTextPath = (dir_ / "no-such-dir" / "book.txt").string();
  testing::internal::CaptureStderr();
  EXPECT_EQ(convertPdf(), nullptr);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Couldn't open text file"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(conversionJob().tempTextPath));
}

TEST_F(PdfTest, FailedWriteIsReported) {
  // A full disk: the text would be cut short, so the conversion fails.
  writePdf("book", makePdf(numberedPages(3)));
  conversionJob().tempTextPath = "/dev/full";
  EXPECT_STREQ(convertPdf(), "Unable to write temporary text file");
}

TEST_F(PdfTest, XpdfrcTextSettings) {
  const std::string pdf = makePdf(numberedPages(2));
  const struct {
    const char* config;
    const char* expected;
  } cases[] = {
      {nullptr, "This is page 1.\n\n\fThis is page 2.\n\n\f"},
      {"textEOL dos\n", "This is page 1.\r\n\r\n\fThis is page 2.\r\n\r\n\f"},
      {"textEOL mac\ntextPageBreaks no\n", "This is page 1.\r\rThis is page 2.\r\r"},
      {"# comment\ntextEncoding Latin1\ntextEOL \"unix\"\ntextPageBreaks no\n",
       "This is page 1.\n\nThis is page 2.\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.config ? c.config : "(no .xpdfrc)");
    fs::remove(dir_ / "home" / ".xpdfrc");
    if (c.config) writeFile(dir_ / "home" / ".xpdfrc", c.config);
    EXPECT_EQ(convert("rc", pdf), "");
    EXPECT_EQ(text_, c.expected);
  }
}

TEST_F(PdfTest, DamagedFilesNeverCrash) {
  // Cuts and overwritten bytes at many places of a valid document: every
  // outcome is a text or the open error, never a crash (the sanitizer build
  // checks for worse).
  const std::string good = makePdf(numberedPages(3));
  for (std::size_t step = 0; step < 40; ++step) {
    const std::size_t at = good.size() * step / 40;
    for (const bool cut : {true, false}) {
      std::string bad = cut ? good.substr(0, at) : good;
      if (!cut) bad.replace(at, std::min<std::size_t>(8, bad.size() - at), "\xFF(<<[/\x00", 8);
      SCOPED_TRACE(testing::Message() << (cut ? "cut at " : "overwritten at ") << at);
      testing::internal::CaptureStderr();
      const std::string msg = convert("damaged", bad);
      testing::internal::GetCapturedStderr();
      EXPECT_TRUE(msg.empty() || msg == kOpenError) << msg;
      fs::remove(conversionJob().tempTextPath);
    }
  }
}

// The Convert action on a PDF input, with the results the headless front
// end would print.
class RecordingUi : public ConverterUi {
 public:
  DialogFields& fields() override { return fields_; }
  void readFields() override {}
  void refreshFields() override {}
  void showMessage(const char* text) override { messages.push_back(text); }
  void showResults(const ConversionResults& r) override {
    results.push_back(r);
    tempTextDuringResults = readFile(r.tempTextPath);
  }
  DialogFields fields_;
  std::vector<std::string> messages;
  std::vector<ConversionResults> results;
  std::string tempTextDuringResults;
};

// The text held by a PalmDOC database, decoded record by record; the record
// count of the header in `records`.
std::string bookText(const std::string& db, int& records) {
  auto u16 = [&](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(db.at(at))) << 8 |
           static_cast<unsigned char>(db.at(at + 1));
  };
  auto u32 = [&](std::size_t at) { return u16(at) << 16 | u16(at + 2); };
  records = static_cast<int>(u16(palmdoc::kRecordCountOffset));
  std::string text;
  for (int i = 1; i < records; ++i) {
    const std::size_t start = u32(palmdoc::kRecordListOffset + 8 * i);
    const std::size_t end =
        i + 1 < records ? u32(palmdoc::kRecordListOffset + 8 * (i + 1)) : db.size();
    std::vector<std::uint8_t> out;
    const char* err = palmdoc::decompress(reinterpret_cast<const std::uint8_t*>(db.data()) + start,
                                          end - start, out);
    EXPECT_EQ(err, nullptr);
    text.append(out.begin(), out.end());
  }
  return text;
}

TEST_F(PdfTest, ConvertActionWritesTheBook) {
  const struct {
    const char* name;
    int pages;
    int records;  // header's record count: record 0 and the text records
  } cases[] = {{"Three", 3, 2}, {"Empty", 0, 1}, {"Long", 300, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path input = dir_ / (std::string(c.name) + ".PDF");
    writeFile(input, makePdf(numberedPages(c.pages)));
    RecordingUi ui;
    ui.fields_.inputName = input.string();
    runConversion(ui);
    ASSERT_TRUE(ui.messages.empty()) << ui.messages.front();
    ASSERT_EQ(ui.results.size(), 1u);
    EXPECT_EQ(ui.results[0].tempTextPath, (dir_ / (std::string(c.name) + ".txt")).string());
    EXPECT_EQ(ui.tempTextDuringResults, numberedText(c.pages));
    EXPECT_FALSE(fs::exists(ui.results[0].tempTextPath));  // removed after the results
    int records = 0;
    EXPECT_EQ(bookText(readFile(dir_ / (std::string(c.name) + ".pdb")), records),
              numberedText(c.pages));
    EXPECT_EQ(records, c.records);
  }
}

TEST_F(PdfTest, ConvertActionKeepsAnExistingTextFileAndReportsFailures) {
  writeFile(dir_ / "notes.txt", "my own notes\n");
  writeFile(dir_ / "notes.pdf", makePdf(numberedPages(1)));
  RecordingUi ui;
  ui.fields_.inputName = (dir_ / "notes.pdf").string();
  runConversion(ui);
  ASSERT_TRUE(ui.messages.empty()) << ui.messages.front();
  ASSERT_EQ(ui.results.size(), 1u);
  EXPECT_NE(ui.results[0].tempTextPath, (dir_ / "notes.txt").string());
  EXPECT_EQ(ui.tempTextDuringResults, numberedText(1));
  EXPECT_EQ(readFile(dir_ / "notes.txt"), "my own notes\n");

  writeFile(dir_ / "junk.pdf", "not a pdf");
  RecordingUi junk;
  junk.fields_.inputName = (dir_ / "junk.pdf").string();
  testing::internal::CaptureStderr();
  runConversion(junk);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(junk.messages, std::vector<std::string>{kOpenError});
  EXPECT_TRUE(junk.results.empty());
  EXPECT_FALSE(fs::exists(dir_ / "junk.pdb"));
}

struct DecodeCase {
  const char* name;
  std::vector<std::string> pieces;  // fed one call each
  std::u32string expected;
};

TEST(Utf8Decoder, WellFormedAndMalformedInput) {
  constexpr char32_t R = Utf8Decoder::kReplacement;
  const DecodeCase cases[] = {
      {"ascii and controls", {"a\n\f\x00z"s}, {U'a', U'\n', U'\f', 0, U'z'}},
      {"two to four bytes", {"\xC3\xA9\xE2\x80\x99\xF0\x9F\x98\x80"}, U"\u00E9\u2019\U0001F600"},
      {"split across calls", {"\xE2", "\x80", "\x94x\xF0\x9F", "\x98\x80"}, U"\u2014x\U0001F600"},
      {"stray continuation bytes",
       {"a\x80\xBF"
        "b"},
       {U'a', R, R, U'b'}},
      {"cut short before ASCII",
       {"\xE2\x80"
        "a\xC3"},
       {R, U'a', R}},
      {"cut short before a lead byte", {"\xE2\xC3\xA9"}, {R, 0xE9}},
      {"overlong forms", {"\xC0\x80\xE0\x80\x80"}, {R, R, R, R, R}},
      {"surrogate", {"\xED\xA0\x80"}, {R, R, R}},
      {"largest and beyond", {"\xF4\x8F\xBF\xBF\xF4\x90\x80\x80\xF5"}, {0x10FFFF, R, R, R, R, R}},
      {"every lead byte alone",
       {"\xC2 \xDF \xE0 \xEF \xF0 \xF4 \xFF"},
       {R, U' ', R, U' ', R, U' ', R, U' ', R, U' ', R, U' ', R}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Utf8Decoder d;
    std::u32string out;
    for (const std::string& p : c.pieces) d.decode(p, out);
    d.finish(out);
    EXPECT_EQ(out, c.expected);
  }
}

TEST(Xpdfrc, Parsing) {
  using E = XpdfrcTextSettings::LineEnd;
  const struct {
    const char* text;
    E lineEnd;
    bool pageBreaks;
    const char* diagnostics;
  } cases[] = {
      {"", E::kUnix, true, ""},
      {"textEOL dos\r\ntextPageBreaks no\r\n", E::kDos, false, ""},
      {"  textEOL\tmac  \n#textEOL dos\n", E::kMac, true, ""},
      {"textEOL dos\ntextEOL unix", E::kUnix, true, ""},
      {"include /etc/xpdfrc\nfontFile Foo /x.pfa\ntextEncoding UTF-8\n", E::kUnix, true, ""},
      {"textEOL DOS\ntextPageBreaks\ntextEOL dos mac\ntextPageBreaks maybe\ntextEOL dos\n", E::kDos,
       true,
       "Bad 'textEOL' config file command (rc:1)\n"
       "Bad 'textPageBreaks' config file command (rc:2)\n"
       "Bad 'textEOL' config file command (rc:3)\n"
       "Bad 'textPageBreaks' config file command (rc:4)\n"},
      {"textPageBreaks \"no\"\ntextEOL \"dos", E::kDos, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string diagnostics;
    const XpdfrcTextSettings s = parseXpdfrc(c.text, "rc", &diagnostics);
    EXPECT_EQ(s.lineEnd, c.lineEnd);
    EXPECT_EQ(s.pageBreaks, c.pageBreaks);
    EXPECT_EQ(diagnostics, c.diagnostics);
  }
}

}  // namespace
