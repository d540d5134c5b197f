// Long documents: the reader takes its input in blocks, and a token or a
// CR LF pair split between two blocks must read exactly as an unsplit one,
// with the same token text and the same line and position counts.
#include <string>
#include <vector>

#include "reader_fixture.h"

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

}  // namespace
