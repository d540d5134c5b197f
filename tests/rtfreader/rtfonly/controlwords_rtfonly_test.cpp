// The RTF-only build of the reader: the control-word table without the two
// last destination words, and 80 destination slots.
#include <gtest/gtest.h>

#include "rtfreader/controlwords.h"
#include "rtfreader/reader.h"

namespace {

TEST(RtfOnlyControlWordTable, LacksTheLastTwoDestinations) {
  EXPECT_EQ(rtfKeyCount, 700);
  EXPECT_EQ(rtfMaxDestination, 80);
  int destinations = 0;
  for (int i = 0; i < rtfKeyCount; ++i) {
    if (rtfKeyTable[i].rtfKMajor == MajDestination) {
      ++destinations;
      EXPECT_LT(rtfKeyTable[i].rtfKMinor, rtfMaxDestination) << rtfKeyTable[i].rtfKStr;
    }
  }
  EXPECT_EQ(destinations, 79);
  EXPECT_EQ(RTFFindKey("fchars", 6), nullptr);
  EXPECT_EQ(RTFFindKey("lchars", 6), nullptr);
  const RTFKey* listtext = RTFFindKey("listtext", 8);
  ASSERT_NE(listtext, nullptr);
  EXPECT_EQ(listtext->rtfKMinor, 79);

  // The handler table has exactly 80 slots.
  RTFSetDestHandler(79, SkipDestination);
  EXPECT_EQ(RTFGetDestHandler(79), SkipDestination);
  RTFSetDestHandler(80, SkipDestination);
  EXPECT_EQ(RTFGetDestHandler(80), nullptr);
}

}  // namespace
