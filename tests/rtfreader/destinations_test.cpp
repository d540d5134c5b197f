// Destination readers: font, colour and style tables, dropped destinations,
// lookups by number and style expansion, and their fatal errors.
#include <string>
#include <vector>

#include "reader_fixture.h"

namespace {

using rtftest::FatalError;
using rtftest::FirstLine;
using rtftest::Messages;
using rtftest::ReaderTest;
using rtftest::Recorded;
using rtftest::Tok;

using DestinationTest = ReaderTest;

// Expected fields of one font entry. A null name means the entry must have no name.
struct FontWant {
  int number;
  const char* name;
  int family;
  int charset;
  int pitch;
};

// RTFFindFont(-1) gives the head of the font list. Each entry is checked against want in order and
// must also be found by its own number, and the list must end exactly after the last wanted font.
void ExpectFonts(const std::vector<FontWant>& want) {
  // want is newest first, as the list is kept.
  FontEntry* f = RTFFindFont(-1);
  for (const FontWant& w : want) {
    ASSERT_NE(f, nullptr) << "missing font " << w.number;
    EXPECT_EQ(f->number, w.number);
    if (w.name == nullptr) {
      EXPECT_EQ(f->name, nullptr);
    } else {
      ASSERT_NE(f->name, nullptr);
      EXPECT_STREQ(f->name, w.name);
    }
    EXPECT_EQ(f->family, w.family);
    EXPECT_EQ(f->charset, w.charset);
    EXPECT_EQ(f->pitch, w.pitch);
    EXPECT_EQ(f->altName, nullptr);
    EXPECT_EQ(RTFFindFont(w.number), f);
    f = f->next;
  }
  EXPECT_EQ(f, nullptr);
}

// In the braced case, \f1\fswiss\fcharset2\fprq2 Arial gives number 1, family 2, charset 2 and
// pitch 2. Fonts come back newest first. Line breaks between braced entries are accepted, and a
// \falt group after the name still leaves altName null.
TEST_F(DestinationTest, FontTableForms) {
  struct Case {
    const char* name;
    std::string table;
    std::vector<FontWant> fonts;
  };
  const Case cases[] = {
      {"braced",
       "{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}"
       "{\\f1\\fswiss\\fcharset2\\fprq2 Arial;}}",
       {{1, "Arial", 2, 2, 2}, {0, "Times New Roman", 1, 0, 0}}},
      {"flat",
       "{\\fonttbl\\f0\\froman\\fcharset0 Times New Roman;"
       "\\f1\\fswiss\\fcharset2\\fprq2 Arial;}",
       {{1, "Arial", 2, 2, 2}, {0, "Times New Roman", 1, 0, 0}}},
      {"line breaks between braced entries",
       "{\\fonttbl\r\n{\\f0\\fmodern Courier;}\n{\\f1\\fbidi Arial;}\n}",
       {{1, "Arial", 7, 0, 0}, {0, "Courier", 3, 0, 0}}},
      {"nested description before the name",
       "{\\fonttbl{\\f3{\\*\\panose 02020603050405020304}\\fnil Courier;}}",
       {{3, "Courier", 0, 0, 0}}},
      {"alternate name after the name ends it",
       "{\\fonttbl{\\f4\\fnil Courier{\\*\\falt Courier New};}}",
       {{4, "Courier", 0, 0, 0}}},
      {"entry without a name", "{\\fonttbl{\\f5;}}", {{5, nullptr, 0, 0, 0}}},
      {"empty table", "{\\fonttbl}", {}},
      {"flat table cut by end of input", "{\\fonttbl\\f0 Times", {{0, "Times", 0, 0, 0}}},
      {"flat table cut after an entry",
       "{\\fonttbl\\f0 Times;\\f1 Arial;",
       {{1, "Arial", 0, 0, 0}, {0, "Times", 0, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case expects only its own fonts in the list, so every ReadAll must start from empty
    // tables.
    ReadAll(c.table);
    ExpectFonts(c.fonts);
    EXPECT_EQ(Messages(), "");
  }
}

// \ftnil carries no number, so the type is NoParam. \fttruetype3 gives 3 and \cpg1252 sets the
// code page. A character word such as \b is skipped silently, while \par is reported.
TEST_F(DestinationTest, FontAttributesAndWarnings) {
  ReadAll("{\\fonttbl{\\f7\\ftnil\\cpg1252\\b\\par X;}{\\f8\\fttruetype3\\fprq1 Y;}}");
  FontEntry* y = RTFFindFont(8);
  ASSERT_NE(y, nullptr);
  EXPECT_EQ(y->type, 3);
  EXPECT_EQ(y->pitch, 1);
  FontEntry* x = RTFFindFont(7);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->type, NoParam);
  EXPECT_EQ(x->codePage, 1252);
  // Character words are ignored; words of other classes are reported.
  EXPECT_EQ(Messages(), "ReadFontTbl: unknown token \"\\par\"\n");
}

// A 3000-character name is cut to rtfBufSiz - 1 characters, for both fonts and styles.
TEST_F(DestinationTest, LongNamesAreCut) {
  const std::string longName(3000, 'n');
  ReadAll("{\\fonttbl{\\f0 " + longName + ";}}{\\stylesheet{\\s1 " + longName + ";}}");
  ASSERT_NE(RTFFindFont(0), nullptr);
  EXPECT_EQ(std::string(RTFFindFont(0)->name), longName.substr(0, rtfBufSiz - 1));
  ASSERT_NE(RTFFindStyle(1), nullptr);
  EXPECT_EQ(std::string(RTFFindStyle(1)->name), longName.substr(0, rtfBufSiz - 1));
}

// Entries are numbered by semicolon in order, starting at 0 for the leading empty entry. A
// component that is not given stays -1, and the list is newest first, so entry 2 comes first.
TEST_F(DestinationTest, ColourTable) {
  ReadAll("{\\colortbl;\\red255\\green0\\blue0;\\green128;}");
  const int want[][4] = {{2, -1, 128, -1}, {1, 255, 0, 0}, {0, -1, -1, -1}};
  ColorEntry* c = RTFFindColor(-1);
  for (const auto& w : want) {
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->number, w[0]);
    EXPECT_EQ(c->red, w[1]);
    EXPECT_EQ(c->green, w[2]);
    EXPECT_EQ(c->blue, w[3]);
    EXPECT_EQ(RTFFindColor(w[0]), c);
    c = c->next;
  }
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(RTFFindColor(3), nullptr);
}

// With no \snext, nextPar defaults to the style's own number (2). Elements are kept in reading
// order with their text, minor and parameter; \b is minor 1, and \f3 is minor 10 with parameter 3.
TEST_F(DestinationTest, StyleSheet) {
  ReadAll(
      "{\\stylesheet{\\s2\\sbasedon1\\b\\f3 Heading 2;}{Normal;}"
      "{\\*\\cs5\\additive\\sautoupd\\snext9\\i{\\*\\x y}Emph;}{\\ds6 Sect;}}");
  StyleEntry* s2 = RTFFindStyle(2);
  ASSERT_NE(s2, nullptr);
  EXPECT_STREQ(s2->name, "Heading 2");
  EXPECT_EQ(s2->kind, StyleParagraph);
  EXPECT_EQ(s2->basedOn, 1);
  EXPECT_EQ(s2->nextPar, 2);
  ASSERT_NE(s2->elements, nullptr);
  EXPECT_EQ(s2->elements->major, MajCharAttr);
  EXPECT_EQ(s2->elements->minor, 1);
  EXPECT_STREQ(s2->elements->text, "\\b");
  ASSERT_NE(s2->elements->next, nullptr);
  EXPECT_EQ(s2->elements->next->minor, 10);
  EXPECT_EQ(s2->elements->next->param, 3);
  EXPECT_STREQ(s2->elements->next->text, "\\f3");
  EXPECT_EQ(s2->elements->next->next, nullptr);

  // An unnumbered "Normal" gets number 0 and no base style.
  StyleEntry* normal = RTFFindStyle(0);
  ASSERT_NE(normal, nullptr);
  EXPECT_STREQ(normal->name, "Normal");
  EXPECT_EQ(normal->basedOn, StyleNone);
  EXPECT_EQ(normal->nextPar, 0);

  // \sautoupd and the nested {\*\x y} group leave no element, so \i is the only one.
  StyleEntry* emph = RTFFindStyle(5);
  ASSERT_NE(emph, nullptr);
  EXPECT_STREQ(emph->name, "Emph");
  EXPECT_EQ(emph->kind, StyleCharacter);
  EXPECT_EQ(emph->additive, 1);
  EXPECT_EQ(emph->nextPar, 9);
  ASSERT_NE(emph->elements, nullptr);
  EXPECT_STREQ(emph->elements->text, "\\i");
  EXPECT_EQ(emph->elements->next, nullptr);

  // RTFFindStyle(-1) returns the newest style, which is the section style \ds6.
  EXPECT_EQ(RTFFindStyle(-1), RTFFindStyle(6));
  EXPECT_EQ(RTFFindStyle(6)->kind, StyleSection);
  EXPECT_EQ(Messages(), "");

  // "Standard" also stands without a number.
  ReadAll("{\\stylesheet{Standard Text;}}");
  ASSERT_NE(RTFFindStyle(0), nullptr);
  EXPECT_STREQ(RTFFindStyle(0)->name, "Standard Text");
}

// FatalOf yields the fatal message and FirstLine keeps its first line. A space between braced
// entries is fatal, though line breaks are not. So is a space after a colour entry's semicolon.
// The unnumbered names "Heading" and "Norma" are rejected.
TEST_F(DestinationTest, TableErrorsAreFatal) {
  struct Case {
    std::string input;
    const char* message;
  };
  const Case cases[] = {
      {"{\\fonttbl x}", "ReadFontTbl: Cannot determine format"},
      {"{\\fonttbl{\\f0 A;} {\\f1 B;}}", "ReadFontTbl: missing \"{\""},
      {"{\\fonttbl{\\f0 A;", "ReadFontTbl: missing \"}\""},
      {"{\\fonttbl{\\f0\\froman", "ReadFontTbl: missing \"}\""},
      {"{\\fonttbl{\\f0 A;}{\\froman B;}}", "ReadFontTbl: missing font number"},
      {"{\\fonttbl\\f0 A;\\fswiss B;}", "ReadFontTbl: missing font number"},
      {"{\\colortbl;\\red255", "ReadColorTbl: malformed entry"},
      {"{\\colortbl;\\red1\\green2}", "ReadColorTbl: malformed entry"},
      {"{\\colortbl; \\red1;}", "ReadColorTbl: malformed entry"},
      {"{\\colortbl", "ReadColorTbl: malformed entry"},
      {"{\\stylesheet{\\s1 A;} {\\s2 B;}}", "ReadStyleSheet: missing \"{\""},
      {"{\\stylesheet\\s1 A;}", "ReadStyleSheet: missing \"{\""},
      {"{\\stylesheet{\\s1 A;", "ReadStyleSheet: missing \"}\""},
      {"{\\stylesheet{\\s1 A", "ReadStyleSheet: missing \"}\""},
      {"{\\stylesheet{\\s1;}}", "ReadStyleSheet: missing style name"},
      {"{\\stylesheet{Heading;}}", "ReadStyleSheet: missing style number"},
      {"{\\stylesheet{Norma;}}", "ReadStyleSheet: missing style number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(FirstLine(FatalOf(c.input)), c.message);
  }
}

// The info, pict, object and three table destinations each leave only their own braces in the
// recorded tokens, six pairs in all, while plain text such as x still passes.
TEST_F(DestinationTest, DroppedDestinationsPassOnlyTheirBraces) {
  ReadAll(
      "{\\rtf1{\\info{\\title T}{\\author A}}{\\pict\\wmetafile8 0102{\\x}}"
      "{\\object{\\objdata 00}}{\\fonttbl{\\f0 A;}}{\\colortbl;}{\\stylesheet{Normal;}}x}");
  std::string shape;
  for (const Tok& t : Recorded()) shape += t.text + " ";
  EXPECT_EQ(shape, "{ \\rtf1 { } { } { } { } { } { } x } ");
}

// Start alone empties the font, colour and style lists.
TEST_F(DestinationTest, TablesAreFreedAtEveryReset) {
  ReadAll("{\\fonttbl{\\f0 A;}}{\\colortbl;}{\\stylesheet{Normal;}}");
  ASSERT_NE(RTFFindFont(-1), nullptr);
  Start("");
  EXPECT_EQ(RTFFindFont(-1), nullptr);
  EXPECT_EQ(RTFFindColor(-1), nullptr);
  EXPECT_EQ(RTFFindStyle(-1), nullptr);
}

// A control handler that expands styles as the text writer does.
void ExpandStyles() {
  // The token is recorded first. Then \s (paragraph attribute 1) or \cs (character attribute 32)
  // triggers expansion of the style numbered by its parameter.
  rtftest::RecordToken();
  if (RTFCheckClassMajorMinor(ClassControl, MajParAttr, 1) ||
      RTFCheckClassMajorMinor(ClassControl, MajCharAttr, 32)) {
    RTFApplyStyle(tokenParam);
  }
}

// Installs ExpandStyles after RecordAll so it replaces the control handler, then returns only the
// recorded control words, each followed by a space.
class StyleExpansionTest : public ReaderTest {
 protected:
  std::string Expand(const std::string& doc) {
    Start(doc);
    RecordAll();
    RTFSetClassHandler(ClassControl, ExpandStyles);
    RTFReadDocument();
    std::string words;
    for (const Tok& t : Recorded()) {
      if (t.cls == ClassControl) words += t.text + " ";
    }
    return words;
  }
};

TEST_F(StyleExpansionTest, BasedOnChainReplaysOldestFirst) {
  const std::string sheet =
      "{\\stylesheet{\\s0 Normal;}{\\s1\\sbasedon0\\b A;}{\\s2\\sbasedon1\\i\\fs20 B;}"
      "{\\s3\\sbasedon3\\ul C;}}";
  EXPECT_EQ(Expand(sheet + "\\s2 x"), "\\s2 \\s1 \\s0 \\s222 \\b \\i \\fs20 ");
  EXPECT_EQ(Expand(sheet + "\\s3 x"), "\\s3 \\ul ");
  EXPECT_EQ(Expand(sheet + "\\s9 x"), "\\s9 ");
  Start(sheet);
  RTFReadDocument();
  // RTFApplyStyle returns the style's name, or null for -1 and for an unknown number.
  EXPECT_STREQ(RTFApplyStyle(3), "C");
  EXPECT_EQ(RTFApplyStyle(-1), nullptr);
  EXPECT_EQ(RTFApplyStyle(9), nullptr);
}

// Styles 1 and 2 are based on each other, which must end in the loop error naming style 1.
TEST_F(StyleExpansionTest, LoopsAndRunawayChainsAreFatal) {
  std::string message;
  try {
    Expand("{\\stylesheet{\\s1\\sbasedon2 A;}{\\s2\\sbasedon1 B;}}\\s1 x");
  } catch (const FatalError& e) {
    message = e.what();
  }
  EXPECT_EQ(FirstLine(message), "Style expansion loop, style 1");

  // A very long chain without a loop must not exhaust the stack.
  std::string sheet = "{\\stylesheet{\\s0 Normal;}";
  // Builds 5001 styles, each based on the one before. Expanding style 5000 must fail with "too
  // deep" rather than recurse without bound.
  for (int i = 1; i <= 5000; ++i) {
    sheet += "{\\s" + std::to_string(i) + "\\sbasedon" + std::to_string(i - 1) + " S;}";
  }
  message.clear();
  try {
    Expand(sheet + "}\\s5000 x");
  } catch (const FatalError& e) {
    message = e.what();
  }
  // rfind with position 0 returns 0 only when the message starts with the given prefix.
  EXPECT_EQ(FirstLine(message).rfind("Style expansion too deep, style ", 0), 0u) << message;
}

}  // namespace
