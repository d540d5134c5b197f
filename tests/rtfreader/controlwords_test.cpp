// Control-word table: row counts per class catch a dropped or misnumbered word,
// sample rows pin the numbering of every class, and lookups check variants,
// prefixes and case.
#include "rtfreader/controlwords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "rtfreader/reader.h"

namespace {

// Counts the table's rows per major class and checks each count, so a row moved to the wrong class
// changes two counts at once. The expected counts add up to 702, which matches the total pinned
// below.
TEST(ControlWordTable, WordsPerMajorClass) {
  const int expected[rtfMajorClassCount] = {1, 1, 4, 81, 8,  3,  59, 4, 81, 55, 40, 115, 37, 24,
                                            2, 2, 5, 2,  28, 28, 1,  4, 19, 5,  3,  5,   82, 3};
  int counts[rtfMajorClassCount] = {};
  for (int i = 0; i < rtfKeyCount; ++i) {
    const RTFKey& key = rtfKeyTable[i];
    // Each major class is range-checked before it indexes counts, so a bad class fails the test
    // instead of writing outside the array.
    ASSERT_GE(key.rtfKMajor, 0);
    ASSERT_LT(key.rtfKMajor, rtfMajorClassCount);
    ++counts[key.rtfKMajor];
  }
  for (int major = 0; major < rtfMajorClassCount; ++major) {
    EXPECT_EQ(counts[major], expected[major]) << "major class " << major;
  }
  EXPECT_EQ(rtfKeyCount, 702);
  EXPECT_EQ(rtfMaxDestination, 82);
}

// A keyword may appear only once, since insert's second member is false for a string already in
// the set. Each class's minors are gathered so the top number and the gaps can be checked.
TEST(ControlWordTable, KeywordsUniqueAndMinorsInRange) {
  std::set<std::string> seen;
  // Highest minor per class, and the numbers no word takes.
  const std::map<int, int> highest = {{MajDestination, 81}, {MajSpecialChar, 57},
                                      {MajDocAttr, 79},     {MajParAttr, 114},
                                      {MajObjAttr, 48},     {MajDrawAttr, 81}};
  // These class and minor pairs must never be used by any row.
  const std::set<std::pair<int, int>> unassigned = {
      {MajDestination, 48}, {MajSpecialChar, 48}, {MajParAttr, 84}};
  std::map<int, std::set<int>> minors;
  for (int i = 0; i < rtfKeyCount; ++i) {
    const RTFKey& key = rtfKeyTable[i];
    EXPECT_TRUE(seen.insert(key.rtfKStr).second) << "duplicate " << key.rtfKStr;
    minors[key.rtfKMajor].insert(key.rtfKMinor);
    EXPECT_EQ(unassigned.count({key.rtfKMajor, key.rtfKMinor}), 0u) << key.rtfKStr;
  }
  // rbegin of a std::set gives its largest element, so this compares the highest minor seen in
  // each listed class with the expected top.
  for (auto [major, top] : highest) {
    EXPECT_EQ(*minors[major].rbegin(), top) << "major class " << major;
  }
  // Every number from 0 to the top is taken except the unassigned ones
  // (and 27..47 of the object attributes).
  for (int m = 0; m <= 114; ++m) {
    // Paragraph attributes must use each of 0..114 exactly once, except 84. That accounts for 114
    // of their minors.
    EXPECT_EQ(minors[MajParAttr].count(m), m == 84 ? 0u : 1u) << "par attr " << m;
  }
  // Object attributes leave 27..47 free, which is why pubauto is 26 and objtime jumps to 48.
  for (int m = 27; m <= 47; ++m) EXPECT_EQ(minors[MajObjAttr].count(m), 0u);
}

// One expected lookup result: the word, and the major and minor its row must carry.
struct Row {
  const char* word;
  int major;
  int minor;
};

// Several spellings share a minor. Line feed, carriage return and par are all 28, and makeback and
// makebackup are both 7. So are brdrdot and brdrdash at 83, and picwgoal and picwGoal at 10.
TEST(ControlWordTable, SampleRowsOfEveryClass) {
  const Row rows[] = {
      {"rtf", MajVersion, -1},
      {"deff", MajDefFont, -1},
      {"ansi", MajCharSet, 0},
      {"pca", MajCharSet, 3},
      {"fonttbl", MajDestination, 0},
      {"colortbl", MajDestination, 6},
      {"stylesheet", MajDestination, 7},
      {"info", MajDestination, 10},
      {"pict", MajDestination, 44},
      {"object", MajDestination, 45},
      {"objname", MajDestination, 47},
      {"objdata", MajDestination, 49},
      {"footnote", MajDestination, 56},
      {"NeXTGraphic", MajDestination, 73},
      {"fchars", MajDestination, 80},
      {"lchars", MajDestination, 81},
      {"fbidi", MajFontFamily, 7},
      {"blue", MajColorName, 2},
      {"vern", MajSpecialChar, 0},
      {"par", MajSpecialChar, 28},
      {"\n", MajSpecialChar, 28},
      {"\r", MajSpecialChar, 28},
      {"tab", MajSpecialChar, 37},
      {"rdblquote", MajSpecialChar, 46},
      {"|", MajSpecialChar, 47},
      {"~", MajSpecialChar, 49},
      {"-", MajSpecialChar, 50},
      {"_", MajSpecialChar, 51},
      {"*", MajSpecialChar, 52},
      {"chpict", MajSpecialChar, 57},
      {"sautoupd", MajStyleAttr, 3},
      {"makeback", MajDocAttr, 7},
      {"makebackup", MajDocAttr, 7},
      {"defformat", MajDocAttr, 8},
      {"ls", MajDocAttr, 79},
      {"ds", MajSectAttr, 4},
      {"adjustright", MajSectAttr, 54},
      {"clbgdkhoriz", MajTableAttr, 31},
      {"clbgdkhor", MajTableAttr, 31},
      {"clcbpat", MajTableAttr, 38},
      {"s", MajParAttr, 1},
      {"qc", MajParAttr, 14},
      {"fi", MajParAttr, 15},
      {"li", MajParAttr, 16},
      {"brdrdot", MajParAttr, 83},
      {"brdrdash", MajParAttr, 83},
      {"brdrhair", MajParAttr, 85},
      {"ilvl", MajParAttr, 114},
      {"plain", MajCharAttr, 0},
      {"f", MajCharAttr, 10},
      {"cs", MajCharAttr, 32},
      {"cgrid", MajCharAttr, 36},
      {"picwgoal", MajPictAttr, 10},
      {"picwGoal", MajPictAttr, 10},
      {"pichGoal", MajPictAttr, 11},
      {"picscalex", MajPictAttr, 12},
      {"bin", MajPictAttr, 21},
      {"bkmkcoll", MajBookmarkAttr, 1},
      {"height", MajGraphicAttr, 1},
      {"fldalt", MajFieldAttr, 4},
      {"tcl", MajTocAttr, 1},
      {"dropcapt", MajPosAttr, 27},
      {"pubauto", MajObjAttr, 26},
      {"objtime", MajObjAttr, 48},
      {"ftnalt", MajFootnoteAttr, 0},
      {"fn", MajKeyCodeAttr, 3},
      {"aup", MajAssocCharAttr, 18},
      {"fttruetype", MajFontAttr, 4},
      {"fosnum", MajFileAttr, 2},
      {"fnetwork", MajFileSource, 4},
      {"dpshady", MajDrawAttr, 81},
      {"ixe", MajIndexAttr, 2},
  };
  // The hashes are filled before any lookup, because each found row's rtfKHash is compared with a
  // freshly computed KeywordHash.
  InitKeywordHashes();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.word);
    const RTFKey* key = RTFFindKey(row.word, static_cast<int>(std::strlen(row.word)));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->rtfKMajor, row.major);
    EXPECT_EQ(key->rtfKMinor, row.minor);
    EXPECT_EQ(key->rtfKHash, KeywordHash(row.word));
  }
}

// LookupControlWord takes text that starts with a backslash. Major and minor are preset to 99 and
// 98 before each call. A failed lookup must set tokenClass to ClassUnknown and leave those two
// untouched, so matching is exact and case-sensitive.
TEST(ControlWordTable, LookupSetsTokenOnlyWhenFound) {
  struct Case {
    const char* text;
    int cls;
    int major;
    int minor;
  };
  const Case cases[] = {
      {"\\par", ClassControl, MajSpecialChar, 28},
      {"\\PAR", ClassUnknown, 99, 98},  // case-sensitive
      {"\\Par", ClassUnknown, 99, 98},
      {"\\pardx", ClassUnknown, 99, 98},  // merely begins with a known word
      {"\\pa", ClassUnknown, 99, 98},     // a prefix of a known word
      {"\\", ClassUnknown, 99, 98},       // empty keyword
      {"\\objtime", ClassControl, MajObjAttr, 48},
      {"\\pard", ClassControl, MajParAttr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    tokenMajor = 99;
    tokenMinor = 98;
    LookupControlWord(c.text);
    EXPECT_EQ(tokenClass, c.cls);
    EXPECT_EQ(tokenMajor, c.major);
    EXPECT_EQ(tokenMinor, c.minor);
  }
}

// Every row must be found at its own address when looked up by its full text. The word cut by one
// character, or with "q" appended, may only match a row whose text is exactly that string. For a
// one-letter word such as s, the shorter lookup has length 0.
TEST(ControlWordTable, EveryRowIsFoundAndOnlyWholeWords) {
  for (int i = 0; i < rtfKeyCount; ++i) {
    const std::string word = rtfKeyTable[i].rtfKStr;
    const int len = static_cast<int>(word.size());
    EXPECT_EQ(RTFFindKey(word.c_str(), len), &rtfKeyTable[i]) << word;
    // A prefix or a longer word is another word (or none).
    const RTFKey* shorter = RTFFindKey(word.c_str(), len - 1);
    if (shorter != nullptr) {
      EXPECT_EQ(std::string(shorter->rtfKStr), word.substr(0, len - 1));
    }
    const std::string longer = word + "q";
    const RTFKey* found = RTFFindKey(longer.c_str(), len + 1);
    if (found != nullptr) {
      EXPECT_EQ(std::string(found->rtfKStr), longer);
    }
  }
}

// Bytes are summed as signed values whatever the platform's char type. So "\xff" counts as -1, and
// "a\x80" gives 97 - 128 = -31.
TEST(ControlWordTable, KeywordHashSumsSignedBytes) {
  EXPECT_EQ(KeywordHash(""), 0);
  EXPECT_EQ(KeywordHash("a"), 97);
  EXPECT_EQ(KeywordHash("par"), 'p' + 'a' + 'r');
  EXPECT_EQ(KeywordHash("\xff"), -1);
  EXPECT_EQ(KeywordHash("a\x80"), 97 - 128);
  // Many words share a hash; equal hashes must not decide a match.
  EXPECT_EQ(KeywordHash("sa"), KeywordHash("as"));
  EXPECT_EQ(RTFFindKey("as", 2), nullptr);
}

}  // namespace
