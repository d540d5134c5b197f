// Tests of books without format codes (--plain) and of the progress line.
//
// A plain book must hold the same text as the default book with its codes
// taken out, with line ends only where a heading mark or a separator would
// otherwise let two pieces of text run together. The progress line must
// appear only on a terminal and leave nothing behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "convert/cli.h"
#include "convert/progress.h"
#include "palmdoc/reader.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

using testfiles::readFile;
using testfiles::writeFile;

constexpr char kEscape = '\x7F';

// The text of a book, read back with the checked decoder.
std::string bookText(const fs::path& path) {
  const std::string file = readFile(path);
  std::string text;
  const std::string err =
      palmdoc::decodeDatabase(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(),
                              [&text](const std::uint8_t* b, std::size_t n) {
                                text.append(reinterpret_cast<const char*>(b), n);
                              });
  EXPECT_EQ(err, "") << path;
  return text;
}

// The text of a default book as a reader without format codes should get
// it: every code out, the name of a link target (text between anchor-name
// codes, never shown) out, and a heading mark or separator `breakWith`.
std::string stripCodes(const std::string& text, const char* breakWith) {
  std::string out;
  bool inAnchorName = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == kEscape && i + 1 < text.size()) {
      const auto code = static_cast<std::uint8_t>(text[++i]);
      if (code == 0x89) inAnchorName = true;
      if (code == 0x8A) inAnchorName = false;
      if (code == 0x88 || code == 0x8C || code == 0x8D) out += breakWith;
      continue;
    }
    if (!inAnchorName) out += text[i];
  }
  return out;
}

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> w;
  std::istringstream in(text);
  for (std::string s; in >> s;) w.push_back(s);
  return w;
}

std::string without(const std::string& text, const char* drop) {
  std::string out;
  for (char c : text) {
    if (std::string(drop).find(c) == std::string::npos) out += c;
  }
  return out;
}

class Plain : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/plain_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    setenv("TAMSEL_HOME", (dir_ / "home").c_str(), 1);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs `program --convert ARGS -o BOOK INPUT`; returns the book's text, or
  // "<failed>".
  std::string convert(const char* program, const fs::path& input, const std::string& args,
                      const std::string& bookName) {
    const fs::path book = dir_ / bookName;
    const std::string cmd = std::string("'" TAMSEL_BIN_DIR "/") + program + "' --convert " + args +
                            " -o '" + book.string() + "' '" + input.string() + "' >/dev/null 2>'" +
                            (dir_ / "err").string() + "'";
    if (std::system(cmd.c_str()) != 0) return "<failed>";
    return bookText(book);
  }

  fs::path dir_;
};

// Every sample: no 0x7F anywhere, the same words in the same order as the
// default book without its codes, and the same bytes apart from line ends.
TEST_F(Plain, SamplesKeepTheirTextWithoutCodes) {
  struct Case {
    const char* program;
    const char* sample;
  };
  const Case cases[] = {
      {"folioforge", "garden-notes.rtf"},   {"folioforge", "harbour-guide.html"},
      {"folioforge", "lighthouse-log.pdf"}, {"folioforge", "river-journal.txt"},
      {"inkbinder", "garden-notes.rtf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.sample);
    const fs::path input = fs::path(TAMSEL_SOURCE_DIR) / "examples" / c.sample;
    const std::string normal = convert(c.program, input, "", "normal.pdb");
    const std::string plain = convert(c.program, input, "--plain", "plain.pdb");
    ASSERT_NE(plain, "<failed>");
    EXPECT_EQ(plain.find(kEscape), std::string::npos);
    EXPECT_EQ(words(plain), words(stripCodes(normal, " ")));
    EXPECT_EQ(without(plain, "\n"), without(stripCodes(normal, ""), "\n"));
    if (std::string(c.sample).ends_with(".pdf") || std::string(c.sample).ends_with(".txt")) {
      EXPECT_EQ(plain, normal);  // no codes to begin with: not a byte changes
    }
  }
}

// What each code becomes, on small documents whose plain text is known to
// the byte. Both RTF converters write the same.
TEST_F(Plain, CodesBecomeLineEndsOrNothing) {
  struct Case {
    const char* name;
    const char* rtf;
    const char* expected;
  };
  const Case cases[] = {
      // Style, colour, indent and alignment leave nothing behind.
      {"formatting",
       R"({\rtf1{\colortbl;\red255\green0\blue0;}\qc\li720\fi-360{\b\i\cf1 bold} plain\par)"
       R"(\pard\qr\fs40 big\par})",
       "bold plain\nbig\n"},
      // Table cells stay apart; the cell's own line end is enough.
      {"table", R"({\rtf1\trowd a\cell b\cell\row after\par})", "a\nb\nafter\n"},
      // A footnote in mid-sentence is set apart from the text on both sides.
      {"footnote", R"({\rtf1 word{\footnote note}more\par})", "word\n\xB6note\nmore\n"},
      // A heading mark after text starts a line; at the start of the file
      // or of a line it adds nothing.
      {"heading after text", R"({\rtf1{\stylesheet{\s1 heading 1;}}intro\s1 Title\par})",
       "intro\nTitle\n"},
      {"heading at start", R"({\rtf1{\stylesheet{\s1 heading 1;}}\s1 Title\par\pard body\par})",
       "Title\nbody\n"},
      // A bookmark's text stays, without the style codes collected in it.
      {"bookmark", R"({\rtf1{\*\bkmkstart x}Chapter {\b One}{\*\bkmkend x} text\par})",
       "Chapter One text\n"},
      // A DEL in the text would be read as the start of a code.
      {"text byte 0x7F", "{\\rtf1 a\\'7fb\x7f c\\par}", "ab c\n"},
  };
  for (const char* program : {"folioforge", "inkbinder"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(program) + ": " + c.name);
      const fs::path input = dir_ / "doc.rtf";
      writeFile(input, c.rtf);
      EXPECT_EQ(convert(program, input, "--plain", "doc.pdb"), c.expected);
    }
  }
}

// The same on the HTML path, which also writes plain separators and the
// names of link targets.
TEST_F(Plain, HtmlCodesBecomeLineEndsOrNothing) {
  struct Case {
    const char* name;
    const char* html;
    const char* expected;
  };
  const Case cases[] = {
      // Cells of a table with or without a border stay apart.
      {"table", "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>after",
       "a\nb\nc\nd\nafter"},
      {"table with border", "<table border=1><tr><td>a</td><td>b</td></tr></table>after",
       "a\nb\nafter"},
      // A link target's name is not text; a heading and a rule start lines.
      {"anchors, heading, rule",
       "Go <a name=\"top\">here</a> <a href=\"#top\">up</a><h2>Title</h2>body<hr>more",
       "Go here up\nTitle\nbody\nmore"},
      // Style, colour, alignment and list indents leave nothing behind.
      {"formatting",
       "<p align=center><b>bold <font color=red>red</font></b> text</p><ul><li>one<li>two</ul>",
       "\nbold red text\n\x95\tone\n\x95\ttwo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path input = dir_ / "page.html";
    writeFile(input, std::string("<html><body>") + c.html + "</body></html>");
    EXPECT_EQ(convert("folioforge", input, "--plain", "page.pdb"), c.expected);
  }
}

// The option applies to that run only: a default conversion afterwards in
// the same process writes its codes again.
TEST_F(Plain, DefaultConversionAfterPlainKeepsCodes) {
  const fs::path input = dir_ / "doc.rtf";
  writeFile(input, R"({\rtf1 {\b bold}\par})");
  CliSettings settings;
  settings.inputs = {input.string()};
  settings.output = (dir_ / "plain.pdb").string();
  settings.plain = true;
  ASSERT_EQ(runHeadless("folioforge", settings), 0);
  settings.output = (dir_ / "normal.pdb").string();
  settings.plain = false;
  ASSERT_EQ(runHeadless("folioforge", settings), 0);
  EXPECT_EQ(bookText(dir_ / "plain.pdb"), "bold\n");
  EXPECT_EQ(bookText(dir_ / "normal.pdb"),
            "\x7F@\x7F\x44"
            "bold\x7F@\n");
}

// ---- The progress line.

// Points standard error at `fd` for the life of the object.
class StderrTo {
 public:
  explicit StderrTo(int fd) : saved_(dup(STDERR_FILENO)) { dup2(fd, STDERR_FILENO); }
  ~StderrTo() {
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  StderrTo(const StderrTo&) = delete;
  StderrTo& operator=(const StderrTo&) = delete;

 private:
  int saved_;
};

// A pseudo-terminal whose other end collects what is written to it.
class Terminal {
 public:
  Terminal() { EXPECT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0); }
  ~Terminal() {
    close(master_);
    close(slave_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  int slave() const { return slave_; }
  // Everything written so far. The terminal hands bytes on asynchronously,
  // so reading stops only after a quiet spell.
  std::string drain() {
    std::string out;
    pollfd p{master_, POLLIN, 0};
    char buf[4096];
    while (poll(&p, 1, 200) == 1) {
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

// A text input large enough that its conversion takes a while.
fs::path largeText(const fs::path& dir) {
  std::string text;
  for (int i = 0; text.size() < 4u << 20; ++i) {
    text += "Line " + std::to_string(i * 7919 % 100003) + " of a long and varied log\n";
  }
  const fs::path p = dir / "long.txt";
  writeFile(p, text);
  return p;
}

class Progress : public Plain {
 protected:
  void SetUp() override {
    Plain::SetUp();
    progressSetDelay(0);
  }
  void TearDown() override {
    progressEnd();
    progressSetDelay(1000);
    Plain::TearDown();
  }
};

// What is left on the terminal's line after the last carriage return.
std::string lastLine(const std::string& out) { return out.substr(out.rfind('\r') + 1); }

// The input's reading, then the book's writing from the text, each as far
// as an open descriptor on the file has come.
TEST_F(Progress, TerminalShowsBytesReadThenClearsTheLine) {
  const fs::path input = dir_ / "input.bin";
  const fs::path text = dir_ / "input.txt";
  writeFile(input, std::string(10000, 'x'));
  writeFile(text, std::string(3 << 20, 'y'));
  const int inputFd = open(input.c_str(), O_RDONLY);
  const int textFd = open(text.c_str(), O_RDONLY);
  ASSERT_GE(inputFd, 0);
  ASSERT_GE(textFd, 0);
  ASSERT_EQ(lseek(inputFd, 2500, SEEK_SET), 2500);
  ASSERT_EQ(lseek(textFd, 1 << 20, SEEK_SET), 1 << 20);
  Terminal tty;
  {
    StderrTo redirect(tty.slave());
    progressBegin("folioforge", input.string());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    progressWriting(text.string());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    progressEnd();
  }
  close(inputFd);
  close(textFd);
  const std::string out = tty.drain();
  EXPECT_NE(out.find("\rfolioforge: input.bin: 2.4 KB of 9.8 KB read (25%)"), std::string::npos)
      << out;
  EXPECT_NE(out.find("\rfolioforge: input.bin: writing the book: 1.0 MB of 3.0 MB (33%)"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find('\n'), std::string::npos);  // one line, redrawn in place
  EXPECT_TRUE(out.ends_with("\r"));
  EXPECT_EQ(lastLine(out.substr(0, out.size() - 1)).find_first_not_of(' '), std::string::npos)
      << "the line is blanked at the end";
}

TEST_F(Progress, TerminalShowsPdfPages) {
  const fs::path input = fs::path(TAMSEL_SOURCE_DIR) / "examples" / "lighthouse-log.pdf";
  Terminal tty;
  {
    StderrTo redirect(tty.slave());
    progressBegin("folioforge", input.string());
    progressPages(3, 12);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    progressEnd();
  }
  EXPECT_NE(tty.drain().find("\rfolioforge: lighthouse-log.pdf: page 3 of 12"), std::string::npos);
}

// A whole headless conversion: on a terminal its progress shows and is gone
// before the results; anywhere else standard error stays empty.
TEST_F(Progress, ShownOnlyOnATerminal) {
  CliSettings settings;
  settings.inputs = {largeText(dir_).string()};
  settings.output = (dir_ / "long.pdb").string();

  Terminal tty;
  {
    StderrTo redirect(tty.slave());
    ASSERT_EQ(runHeadless("folioforge", settings), 0);
  }
  const std::string out = tty.drain();
  EXPECT_NE(out.find("\rfolioforge: long.txt: "), std::string::npos) << out;
  EXPECT_TRUE(out.ends_with("\r"));

  const fs::path errPath = dir_ / "stderr";
  const int file = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(file, 0);
  {
    StderrTo redirect(file);
    ASSERT_EQ(runHeadless("folioforge", settings), 0);
  }
  close(file);
  EXPECT_EQ(readFile(errPath), "");
}

}  // namespace
