// The token reader: tokens scanned from byte strings, line and position
// counting, push-back, charset switching, dispatch and the error channels.
#include <climits>
#include <string>
#include <vector>

#include "reader_fixture.h"

namespace {

using rtftest::Current;
using rtftest::FatalError;
using rtftest::FirstLine;
using rtftest::kAny;
using rtftest::Messages;
using rtftest::OpenedFiles;
using rtftest::ReaderTest;
using rtftest::Recorded;
using rtftest::Tok;

// Standard character codes of the test maps in tests/data/rtfreader/.
constexpr int kCodeA = 66;  // a
// Letters take consecutive codes in the test maps, so "x", the 24th letter, is 66 + 23 = 89, and
// "b" is 67.
constexpr int kCodeX = 89;  // x
constexpr int kCodeSpace = 1;
constexpr int kCodeEacute = 190;
constexpr int kCodeAlpha = 249;

// The expected tokens leave out the final end-of-input token, which the loop checks on its own.
struct TokenCase {
  const char* name;
  std::string input;
  std::vector<Tok> tokens;  // then ClassEOF
};

class TokeniserTest : public ReaderTest {
 protected:
  std::vector<Tok> ReadTokens(const std::string& input) {
    Start(input);
    std::vector<Tok> tokens;
    while (RTFNextToken() != ClassEOF && tokens.size() < 100) tokens.push_back(Current());
    return tokens;
  }
};

// The major number is the byte as read and the minor number its standard code in the current
// charset map.
Tok Text(int byte, int code, const std::string& text) {
  return {ClassText, byte, code, NoParam, text};
}
Tok Ctl(int major, int minor, int param, const std::string& text) {
  return {ClassControl, major, minor, param, text};
}
// Major and minor are wildcards because an unknown word keeps the numbers of the token before it.
Tok Unknown(int param, const std::string& text) { return {ClassUnknown, kAny, kAny, param, text}; }
// The minor number is a wildcard for the same reason: a brace keeps the previous token's minor
// number.
Tok Group(int kind) { return {ClassGroup, kind, kAny, NoParam, kind == GroupBegin ? "{" : "}"}; }

TEST_F(TokeniserTest, TokensFromBytes) {
  using namespace std::string_literals;
  // Hex digits are read by RTFHexDigitValue, so "\\'zz" gives 35 * 16 + 35 = 595, which maps to
  // code 0. Parameters saturate symmetrically: 99999999999 becomes INT_MAX and its negative
  // becomes -INT_MAX, not INT_MIN. A lone "\\'" or "\\'4" at end of input is an unknown token, not
  // text.
  const TokenCase cases[] = {
      {"space delimiter consumed",
       "\\b0 x",
       {Ctl(MajCharAttr, 1, 0, "\\b0"), Text('x', kCodeX, "x")}},
      {"backslash delimiter begins next token",
       "\\b0\\i",
       {Ctl(MajCharAttr, 1, 0, "\\b0"), Ctl(MajCharAttr, 12, NoParam, "\\i")}},
      {"only one space consumed",
       "\\b  x",
       {Ctl(MajCharAttr, 1, NoParam, "\\b"), Text(' ', kCodeSpace, " "), Text('x', kCodeX, "x")}},
      {"negative parameter", "\\li-360 ", {Ctl(MajParAttr, 16, -360, "\\li-360")}},
      {"swallowed minus", "\\foo-x", {Unknown(NoParam, "\\foo-"), Text('x', kCodeX, "x")}},
      {"unknown word keeps its parameter", "\\foo12 ", {Unknown(12, "\\foo12")}},
      {"word at end of input keeps parameter", "\\fs24", {Ctl(MajCharAttr, 11, 24, "\\fs24")}},
      {"minus at end of input", "\\b-", {Ctl(MajCharAttr, 1, NoParam, "\\b-")}},
      {"capitals are another word", "\\PAR x", {Unknown(NoParam, "\\PAR"), Text('x', kCodeX, "x")}},
      {"word longer than a known one", "\\parx", {Unknown(NoParam, "\\parx")}},
      {"hex escape", "\\'e9", {Text(233, kCodeEacute, "\\'e9")}},
      {"hex escape capitals", "\\'E9", {Text(233, kCodeEacute, "\\'E9")}},
      {"hex escape without hex digits", "\\'zzx", {Text(595, 0, "\\'zz"), Text('x', kCodeX, "x")}},
      {"hex escape cut by end of input", "\\'", {Unknown(NoParam, "\\'")}},
      {"hex escape with one digit", "\\'4", {Unknown(NoParam, "\\'4")}},
      {"lone backslash at end", "\\", {Unknown(NoParam, "\\")}},
      {"escaped braces, backslash and colon",
       "\\{\\}\\\\\\:",
       {Text('{', 92, "\\{"), Text('}', 94, "\\}"), Text('\\', 61, "\\\\"), Text(':', 27, "\\:")}},
      {"control symbols",
       "\\~\\-\\_\\*\\|",
       {Ctl(MajSpecialChar, 49, NoParam, "\\~"), Ctl(MajSpecialChar, 50, NoParam, "\\-"),
        Ctl(MajSpecialChar, 51, NoParam, "\\_"), Ctl(MajSpecialChar, 52, NoParam, "\\*"),
        Ctl(MajSpecialChar, 47, NoParam, "\\|")}},
      {"unknown control symbol", "\\1\\", {Unknown(NoParam, "\\1"), Unknown(NoParam, "\\")}},
      {"backslash newline is a paragraph mark",
       "\\\n\\\r",
       {Ctl(MajSpecialChar, 28, NoParam, "\\\n"), Ctl(MajSpecialChar, 28, NoParam, "\\\r")}},
      {"literal tab is the tab word", "\t", {Ctl(MajSpecialChar, 37, NoParam, "\t")}},
      {"line ends and NULs dropped",
       "a\nb\r\n\0x"s,
       {Text('a', kCodeA, "a"), Text('b', 67, "b"), Text('x', kCodeX, "x")}},
      {"hex escapes of 10, 13 and 0 dropped", "\\'0a\\'0D\\'00x", {Text('x', kCodeX, "x")}},
      {"groups", "{}", {Group(GroupBegin), Group(GroupEnd)}},
      {"bin is an ordinary word",
       "\\bin5 {x}",
       {Ctl(MajPictAttr, 21, 5, "\\bin5"), Group(GroupBegin), Text('x', kCodeX, "x"),
        Group(GroupEnd)}},
      {"parameter beyond 32 bits saturates",
       "\\li99999999999 \\fi-99999999999 ",
       {Ctl(MajParAttr, 16, INT_MAX, "\\li99999999999"),
        Ctl(MajParAttr, 15, -INT_MAX, "\\fi-99999999999")}},
      {"high byte text", "\xe9", {Text(0xe9, kCodeEacute, "\xe9")}},
  };
  for (const TokenCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Tok> got = ReadTokens(c.input);
    ASSERT_EQ(got.size(), c.tokens.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_TRUE(rtftest::Matches(c.tokens[i], got[i]))
          << "token " << i << ": want " << c.tokens[i] << ", got " << got[i];
    }
    // After the last case token the reader rests on end of input with empty token text.
    EXPECT_EQ(tokenClass, ClassEOF);
    EXPECT_EQ(tokenTextLen, 0);
  }
}

TEST_F(TokeniserTest, LongTokensAreCutNotOverflowed) {
  const std::string letters(5000, 'a');
  std::vector<Tok> got = ReadTokens("\\" + letters + "7 x");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].cls, ClassUnknown);
  EXPECT_EQ(got[0].param, 7);
  // The stored text stops at rtfBufSiz - 1 bytes (backslash included), leaving room for the
  // terminator, yet the parameter 7 after the cut letters is still read.
  EXPECT_EQ(got[0].text, "\\" + letters.substr(0, rtfBufSiz - 2));
  EXPECT_EQ(got[1].text, "x");

  // A huge parameter: the text is cut, the value saturates, the next token is intact.
  got = ReadTokens("\\li" + std::string(5000, '9') + "\\b");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].param, INT_MAX);
  // The saturated parameter's text is cut to the same bound, and the following "\\b" is untouched.
  EXPECT_EQ(got[0].text.size(), static_cast<size_t>(rtfBufSiz - 1));
  EXPECT_EQ(got[1].text, "\\b");
}

TEST_F(TokeniserTest, LineAndPositionCounting) {
  using namespace std::string_literals;
  struct Case {
    const char* name;
    std::string input;
    std::vector<std::pair<int, int>> positions;  // (line, position) after each token
  };
  // In "\\b\\i x" the backslash ending "\\b" is counted when read (position 3) and not again when
  // it starts "\\i", whose space delimiter takes position 5, leaving 6 for "x".
  const Case cases[] = {
      {"CR LF is one line end", "ab\r\ncd", {{1, 1}, {1, 2}, {2, 1}, {2, 2}}},
      {"two LFs are two line ends", "a\n\nb", {{1, 1}, {3, 1}}},
      {"two CRs are two line ends", "a\r\rb", {{1, 1}, {3, 1}}},
      {"LF CR is two line ends", "a\n\rb", {{1, 1}, {3, 1}}},
      {"delimiter counts on the word's line", "\\b\rx", {{1, 3}, {2, 1}}},
      {"pending byte is not counted twice", "\\b\\i x", {{1, 3}, {1, 5}, {1, 6}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.input);
    EXPECT_EQ(lineNumber, 0);
    EXPECT_EQ(linePosition, 0);
    for (auto [line, pos] : c.positions) {
      ASSERT_NE(RTFNextToken(), ClassEOF);
      EXPECT_EQ(lineNumber, line) << Current();
      EXPECT_EQ(linePosition, pos) << Current();
    }
    EXPECT_EQ(RTFNextToken(), ClassEOF);
  }
}

TEST_F(TokeniserTest, PushBackReturnsTheSameToken) {
  Start("\\b1 x");
  RTFNextToken();
  RTFPushBackToken();
  // Overwriting the current token proves that the next read restores the saved token instead of
  // reusing what is current.
  tokenClass = ClassText;  // scribble on the current token
  tokenText[0] = '\0';
  ASSERT_EQ(RTFNextToken(), ClassControl);
  EXPECT_TRUE(rtftest::Matches(Ctl(MajCharAttr, 1, 1, "\\b1"), Current())) << Current();
  ASSERT_EQ(RTFNextToken(), ClassText);
  EXPECT_EQ(tokenMajor, 'x');
}

TEST_F(TokeniserTest, SynthesizedTokenText) {
  Start("");
  // A parameter other than NoParam is appended to the given text, so "\\s" with 12 becomes
  // "\\s12".
  RTFSynthesizeToken(ClassControl, MajParAttr, 1, 12, "\\s");
  EXPECT_TRUE(rtftest::Matches(Ctl(MajParAttr, 1, 12, "\\s12"), Current())) << Current();
  RTFSynthesizeToken(ClassControl, MajCharAttr, 1, NoParam, "\\b");
  EXPECT_TRUE(rtftest::Matches(Ctl(MajCharAttr, 1, NoParam, "\\b"), Current())) << Current();
  RTFSynthesizeToken(ClassText, 'x', 0, NoParam, std::string(3000, 'y').c_str());
  // Synthesized text is cut to the same rtfBufSiz - 1 bound as scanned text.
  EXPECT_EQ(tokenTextLen, rtfBufSiz - 1);
}

TEST_F(TokeniserTest, SkipToGroupEndLeavesClosingBraceCurrent) {
  Start("{a{b{}}c}d");
  RTFNextToken();
  // Called with the opening brace current, the skip passes over nested groups and stops on the
  // matching closing brace, so the next token is "d".
  RTFSkipToGroupEnd();
  EXPECT_TRUE(RTFCheckClassMajor(ClassGroup, GroupEnd));
  ASSERT_EQ(RTFNextToken(), ClassText);
  EXPECT_EQ(tokenMajor, 'd');

  Start("{a{b");  // end of input inside the group
  RTFNextToken();
  // With no closing brace, the skip stops on end of input.
  RTFSkipToGroupEnd();
  EXPECT_EQ(tokenClass, ClassEOF);
}

TEST_F(TokeniserTest, FatalErrorsAndTheirPositionLine) {
  struct Case {
    const char* name;
    std::string input;
    void (*after)();  // called after reading the whole input, if reading succeeds
    std::string message;
  };
  // While reading, a fatal message gets a second line naming the last token, its line and its
  // position; 101 opening braces overflow the stack, while 100 pass, as checked below.
  const Case cases[] = {
      {"stack underflow", "{}}", nullptr,
       "_RTFGetToken: stack underflow\nLast token read was \"}\" near line 1, position 3.\n"},
      {"stack overflow", std::string(101, '{'), nullptr,
       "_RTFGetToken: stack overflow\nLast token read was \"{\" near line 1, position 101.\n"},
      {"unget twice after end of input has no position line", "x",
       [] {
         // Reading already reached end of input, so the first push-back is accepted and only the
         // second is fatal, without the position line.
         RTFPushBackToken();
         RTFPushBackToken();
       },
       "cannot unget two tokens\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string message;
    try {
      ReadAll(c.input);
      if (c.after != nullptr) c.after();
    } catch (const FatalError& e) {
      message = e.what();
    }
    EXPECT_EQ(message, c.message);
  }

  // Nothing read since the reset: nothing to unget.
  Start("x");
  // The inner catch checks the message and rethrows, so EXPECT_THROW still sees the exception.
  EXPECT_THROW(
      {
        try {
          RTFPushBackToken();
        } catch (const FatalError& e) {
          EXPECT_STREQ(e.what(), "no token to unget\n");
          throw;
        }
      },
      FatalError);

  // A hundred nested groups are fine.
  EXPECT_EQ(FatalOf(std::string(100, '{') + std::string(100, '}')), "");

  // Pushing back twice while reading carries the position line.
  Start("\\b x");
  RTFNextToken();
  RTFPushBackToken();
  try {
    // Here the position is 3 because the space delimiter of "\\b" was consumed with it.
    RTFPushBackToken();
    FAIL() << "no fatal error";
  } catch (const FatalError& e) {
    EXPECT_STREQ(e.what(),
                 "cannot unget two tokens\nLast token read was \"\\b\" near line 1, position 3.\n");
  }
}

TEST_F(TokeniserTest, DispatchOfAMalformedClassIsFatal) {
  Start("");
  // Class 7 lies outside the reader's classes, so dispatch treats it as fatal and quotes the token
  // text.
  RTFSynthesizeToken(7, 0, 0, NoParam, "zz");
  try {
    RTFDispatchToken();
    FAIL() << "no fatal error";
  } catch (const FatalError& e) {
    EXPECT_STREQ(e.what(), "Unknown class 7: zz (reader malfunction)\n");
  }
}

TEST_F(TokeniserTest, MessagesAreFormattedAndBounded) {
  RTFMessage("%s: unknown token \"%s\"\n", "ReadFontTbl", "\\x");
  EXPECT_EQ(Messages(), "ReadFontTbl: unknown token \"\\x\"\n");
  Messages().clear();
  const std::string big(5000, 'm');
  RTFMessage("%s", big.c_str());
  // Formatted messages are cut to rtfBufSiz - 1 bytes; a fatal message gets its line feed after
  // the cut.
  EXPECT_EQ(Messages(), big.substr(0, rtfBufSiz - 1));
  try {
    RTFFatal("%s", big.c_str());
  } catch (const FatalError& e) {
    EXPECT_EQ(std::string(e.what()), big.substr(0, rtfBufSiz - 1) + "\n");
  }
}

TEST_F(TokeniserTest, DefaultFatalHandlerExitsWithStatusOne) {
  RTFSetFatalHandler(nullptr);
  // EXPECT_EXIT runs the call in a child process; without a handler the message goes to stderr and
  // the process exits with status 1.
  EXPECT_EXIT(RTFFatal("bad %d", 3), ::testing::ExitedWithCode(1), "bad 3");
  // A handler that returns still does not return to the reader.
  RTFSetFatalHandler([](const char*) {});
  EXPECT_EXIT(RTFFatal("again"), ::testing::ExitedWithCode(1), "");
}

TEST_F(TokeniserTest, HandlerTablesAndDispatch) {
  // Out-of-range slots are ignored on setting and empty on reading.
  RTFSetClassHandler(-1, rtftest::RecordToken);
  RTFSetClassHandler(rtfMaxClass, rtftest::RecordToken);
  EXPECT_EQ(RTFGetClassHandler(-1), nullptr);
  EXPECT_EQ(RTFGetClassHandler(rtfMaxClass), nullptr);
  RTFSetDestHandler(rtfMaxDestination, rtftest::RecordToken);
  EXPECT_EQ(RTFGetDestHandler(rtfMaxDestination), nullptr);
  EXPECT_EQ(RTFGetDestHandler(-1), nullptr);

  // The reader's own destination handlers are installed by every reset.
  Start("");
  EXPECT_EQ(RTFGetDestHandler(0), ReadFontTbl);
  EXPECT_EQ(RTFGetDestHandler(6), ReadColorTbl);
  EXPECT_EQ(RTFGetDestHandler(7), ReadStyleSheet);
  EXPECT_EQ(RTFGetDestHandler(10), SkipDestination);
  EXPECT_EQ(RTFGetDestHandler(44), SkipDestination);
  EXPECT_EQ(RTFGetDestHandler(45), SkipDestination);
  EXPECT_EQ(RTFGetDestHandler(11), nullptr);
  for (int cls = 0; cls < rtfMaxClass; ++cls) EXPECT_EQ(RTFGetClassHandler(cls), nullptr);

  // A destination handler takes the destination word; other words reach the
  // control handler; end of input is never dispatched.
  static int footnotes = 0;
  footnotes = 0;
  Start("{\\footnote x}\\zz");
  for (int cls = 0; cls < rtfMaxClass; ++cls) RTFSetClassHandler(cls, rtftest::RecordToken);
  RTFSetDestHandler(56, [] { ++footnotes; });
  RTFReadDocument();
  EXPECT_EQ(footnotes, 1);
  // The four tokens are "{", "x", "}" and the unknown "\\zz"; the footnote word went to its
  // destination handler instead of the recorder.
  ASSERT_EQ(Recorded().size(), 4u);
  EXPECT_EQ(Recorded()[0].cls, ClassGroup);
  EXPECT_EQ(Recorded()[1].text, "x");
  EXPECT_EQ(Recorded()[3].cls, ClassUnknown);
  for (const Tok& t : Recorded()) EXPECT_NE(t.cls, ClassEOF);
}

TEST_F(TokeniserTest, CheckHelpersAndHexDigits) {
  Start("\\b");
  RTFNextToken();
  EXPECT_TRUE(RTFCheckClassMajor(ClassControl, MajCharAttr));
  EXPECT_FALSE(RTFCheckClassMajor(ClassText, MajCharAttr));
  EXPECT_TRUE(RTFCheckClassMajorMinor(ClassControl, MajCharAttr, 1));
  EXPECT_FALSE(RTFCheckClassMajorMinor(ClassControl, MajCharAttr, 2));
  EXPECT_TRUE(RTFCheckMajorMinor(MajCharAttr, 1));
  EXPECT_FALSE(RTFCheckMajorMinor(MajParAttr, 1));

  // Digits count from '0', capitals from 'A' as 10, and anything else from 'a' as 10, so '!' (33)
  // gives 33 - 97 + 10 = -54.
  const std::pair<int, int> digits[] = {{'0', 0},  {'9', 9},  {'a', 10}, {'f', 15},     {'A', 10},
                                        {'F', 15}, {'g', 16}, {'Z', 35}, {'!', 33 - 87}};
  for (auto [c, value] : digits) EXPECT_EQ(RTFHexDigitValue(c), value) << char(c);
}

TEST_F(TokeniserTest, SymbolFontSwitchesCharsetUntilGroupEnds) {
  // Font 1, named "Symbol MT", switches text to the symbol map, where "a" has code 249; font 2 has
  // no name.
  const std::string table = "{\\fonttbl{\\f0 Times;}{\\f1 Symbol MT;}{\\f2;}}";
  struct Case {
    const char* name;
    std::string body;
    std::vector<int> codes;  // codes of the text bytes "a" in order
  };
  const Case cases[] = {
      {"symbol inside a group only", "{\\f1 a}a", {kCodeAlpha, kCodeA}},
      {"switch back inside a group", "\\f1 a{\\f0 a}a", {kCodeAlpha, kCodeA, kCodeAlpha}},
      {"unnamed font is not Symbol", "\\f1 a\\f2 a", {kCodeAlpha, kCodeA}},
      {"unknown font number changes nothing", "\\f1 a\\f9 a", {kCodeAlpha, kCodeAlpha}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadAll(table + c.body);
    std::vector<int> codes;
    for (const Tok& t : Recorded()) {
      // Only text tokens carry map codes; group and control tokens are skipped.
      if (t.cls == ClassText) codes.push_back(t.minor);
    }
    EXPECT_EQ(codes, c.codes);
  }
}

TEST_F(TokeniserTest, GeneralMapLoadsAtFirstTextByte) {
  Start("{\\b x}");
  RTFNextToken();
  RTFNextToken();
  // Neither "{" nor "\\b" opens a file: the general map is opened only when the first text byte
  // needs a code.
  EXPECT_TRUE(OpenedFiles().empty());
  RTFNextToken();
  EXPECT_EQ(tokenMinor, kCodeX);
  EXPECT_EQ(OpenedFiles(), std::vector<std::string>{"ansi-gen"});

  // A charset word loads both maps of its name.
  OpenedFiles().clear();
  Start("\\ansi x");
  RTFNextToken();
  // A charset word opens the general and the symbol map of that charset at once, in that order.
  EXPECT_EQ(OpenedFiles(), (std::vector<std::string>{"ansi-gen", "ansi-sym"}));
}

}  // namespace
