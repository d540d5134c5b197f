// Long documents: the reader takes its input in blocks, and a token or a
// CR LF pair split between two blocks must read exactly as an unsplit one,
// with the same token text and the same line and position counts.
#include <cstdint>
#include <string>
#include <vector>

#include "reader_fixture.h"
#include "rtfreader/reader_internal.h"

namespace {

using rtftest::Current;
using rtftest::ReaderTest;
using rtftest::Tok;

struct Seen {
  Tok tok;
  int line;
  int position;
};

class LongInputTest : public ReaderTest {
 protected:
  std::vector<Seen> ReadTokens(const std::string& input) {
    Start(input);
    std::vector<Seen> seen;
    while (RTFNextToken() != ClassEOF) seen.push_back({Current(), lineNumber, linePosition});
    EXPECT_EQ(RTFNextToken(), ClassEOF);  // and it stays at the end
    return seen;
  }
};

TEST_F(LongInputTest, RepeatedLinesReadAlikeAcrossBlockBoundaries) {
  // One line with every kind of token: a group, a control word with a
  // parameter and one ended by its delimiter, a hex escape, a control symbol,
  // a word running into the next token, and a CR LF line end. Its odd length
  // lets the block boundaries of a 2 MB document fall at every offset.
  const std::string line = "{\\b1 ab\\'e9c}\\par x\\\\y\\fs-24z\\~\r\n";
  ASSERT_EQ(line.size() % 2, 1u);
  std::vector<Seen> once = ReadTokens(line);
  ASSERT_EQ(once.size(), 14u);
  // A brace leaves the minor number of the token before it.
  for (Seen& s : once) {
    if (s.tok.cls == ClassGroup) s.tok.minor = rtftest::kAny;
  }

  std::string doc;
  while (doc.size() < 2 * 1024 * 1024) doc += line;
  const std::size_t lines = doc.size() / line.size();
  const std::vector<Seen> all = ReadTokens(doc);
  ASSERT_EQ(all.size(), lines * once.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    const std::size_t k = i / once.size();
    const Seen& want = once[i % once.size()];
    const Seen& got = all[i];
    // Stop at the first difference rather than print thousands.
    ASSERT_TRUE(rtftest::Matches(want.tok, got.tok)) << "token " << i << ": " << got.tok;
    ASSERT_EQ(got.line, want.line + static_cast<int>(k)) << "token " << i;
    ASSERT_EQ(got.position, want.position) << "token " << i;
  }
}

TEST_F(LongInputTest, EveryByteOfALongPlainRunIsItsOwnToken) {
  // A single 300 000-byte line of text, the reader's fastest path: each byte
  // is one text token with a one-byte text and the next position.
  std::string doc;
  for (int i = 0; i < 300000; ++i) doc += static_cast<char>('a' + i % 26);
  const std::vector<Seen> all = ReadTokens(doc);
  ASSERT_EQ(all.size(), doc.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Seen& got = all[i];
    ASSERT_EQ(got.tok.cls, ClassText) << i;
    ASSERT_EQ(got.tok.major, doc[i]) << i;
    ASSERT_EQ(got.tok.text, std::string(1, doc[i])) << i;
    ASSERT_EQ(got.line, 1) << i;
    ASSERT_EQ(got.position, static_cast<int>(i) + 1) << i;
  }
}

// The reader's shortcuts (whole tokens, control words and text runs taken
// from the buffer at once) against the general byte-at-a-time route, on
// random documents with block boundaries at every kind of token: the same
// tokens, texts, lines and positions, the same fatal message.
TEST_F(LongInputTest, ShortcutsReadAsTheGeneralRoute) {
  const std::vector<std::string> fragments = {
      "\\par ",
      "\\par\n",
      "\\par\r\n",
      "\\b ",
      "\\b0",
      "\\fs24",
      "\\li-360 ",
      "\\fi-",
      "\\foo-x",
      "\\u8212?",
      "\\'e9",
      "\\'4\r",
      "\\'\n1",
      "\\\n",
      "\\\r",
      "\\~",
      "\\*",
      "{",
      "}",
      " ",
      "text ",
      "Hello",
      "\t",
      "\r",
      "\n",
      "\r\n",
      "\\tab",
      "\\f0 ",
      "\\f1 ",
      "\\ldblquote ",
      std::string(1, '\0'),
      "\xe9",
      "\\-",
      "\\{",
      "\\}",
      "\\\\",
      "\\:",
      "\\sa99999999999",
      "\\" + std::string(30, 'k') + " ",
      "\\" + std::string(1100, 'x'),
      "{\\fonttbl{\\f0\\froman Times;}{\\f1\\fnil Symbol;}}",
      "\\pard\\plain\\s0\\qj ",
      "{\\colortbl;\\red255\\green0\\blue0;}",
      "\\'"};
  std::uint32_t seed = 2024;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  struct Run {
    std::vector<Seen> seen;
    std::string fatal;
  };
  auto read = [this](const std::string& doc, bool shortcuts) {
    Run run;
    rtfScanShortcuts = shortcuts;
    try {
      Start(doc);
      RTFSetDestHandler(0, ReadFontTbl);
      while (RTFNextToken() != ClassEOF) {
        run.seen.push_back({Current(), lineNumber, linePosition});
        if (tokenClass == ClassControl && tokenMajor == MajDestination) RTFDispatchToken();
      }
    } catch (const rtftest::FatalError& e) {
      run.fatal = e.what();
    }
    rtfScanShortcuts = true;
    return run;
  };
  for (int d = 0; d < 60; ++d) {
    // Most documents are short; some cross one or two 64 KiB blocks.
    const std::size_t target = d % 6 == 5 ? 70000 + next(70000) : 50 + next(4000);
    std::string doc = "{\\rtf1\\ansi ";
    int depth = 1;
    while (doc.size() < target) {
      const std::string& f = fragments[next(static_cast<std::uint32_t>(fragments.size()))];
      if (f == "{" && depth > 40) continue;
      if (f == "}" && depth == 1) continue;
      depth += f == "{" ? 1 : f == "}" ? -1 : 0;
      doc += f;
    }
    if (d % 4 == 0) doc += "}";
    SCOPED_TRACE("document " + std::to_string(d) + " of " + std::to_string(doc.size()) + " bytes");
    const Run general = read(doc, false);
    const Run fast = read(doc, true);
    ASSERT_EQ(fast.fatal, general.fatal);
    ASSERT_EQ(fast.seen.size(), general.seen.size());
    for (std::size_t i = 0; i < general.seen.size(); ++i) {
      Seen want = general.seen[i];
      const Seen& got = fast.seen[i];
      // A brace or an unknown word keeps the numbers of the token before it,
      // which for the first token come from the document read before.
      if (i == 0 && (want.tok.cls == ClassGroup || want.tok.cls == ClassUnknown)) {
        want.tok.major = want.tok.minor = rtftest::kAny;
      }
      ASSERT_TRUE(rtftest::Matches(want.tok, got.tok))
          << "token " << i << ": " << got.tok << " instead of " << want.tok;
      ASSERT_EQ(got.line, want.line) << "token " << i;
      ASSERT_EQ(got.position, want.position) << "token " << i;
    }
  }
}

}  // namespace
