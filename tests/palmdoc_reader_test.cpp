// Reading PalmDOC databases back: our own books decode to their text, and
// damaged or foreign files are refused with a message.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "palmdoc/format.h"
#include "palmdoc/palmdoc.h"
#include "palmdoc/reader.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A book written by writePalmDoc from `text`.
Bytes makeBook(const std::string& text, bool compress) {
  char dir[] = "/tmp/palmdoc_reader.XXXXXX";
  if (mkdtemp(dir) == nullptr) return {};
  const std::string txt = std::string(dir) + "/t.txt", pdb = std::string(dir) + "/t.pdb";
  std::ofstream(txt, std::ios::binary) << text;
  // writePalmDoc returns nullptr on success; EXPECT rather than ASSERT is used because ASSERT
  // cannot appear in a function that returns a value, so a failed write still yields an (empty or
  // partial) book.
  EXPECT_EQ(writePalmDoc(txt.c_str(), pdb.c_str(), "T", compress), nullptr);
  std::ifstream in(pdb, std::ios::binary);
  Bytes book((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Both files are removed before the directory, since rmdir only removes an empty directory; each
  // call leaves nothing behind in /tmp.
  std::remove(txt.c_str());
  std::remove(pdb.c_str());
  rmdir(dir);
  return book;
}

std::string decode(const Bytes& book, std::string* error) {
  std::string text;
  *error = palmdoc::decodeDatabase(book.data(), book.size(), [&](const std::uint8_t* p, size_t n) {
    text.append(reinterpret_cast<const char*>(p), n);
  });
  return text;
}

std::string sampleText(size_t n) {
  std::string s;
  // A fixed seed makes the text identical on every run, so a failure always repeats.
  std::mt19937 rng(7);
  const char* words[] = {"the ", "river ",   "\x7f\x44",       "heron ",
                         "\n",   "caf\xe9 ", "\x93quoted\x94 "};
  while (s.size() < n) s += words[rng() % 7];
  // The text is cut to exactly n bytes, so the last word may be split.
  s.resize(n);
  return s;
}

TEST(PalmDocReader, OurBooksDecodeToTheirText) {
  // Sizes run from empty and one byte, through either side of 4096 (the limit named in the
  // plain-record case below), to 20000, which spans several records.
  for (size_t n : {0u, 1u, 4095u, 4096u, 4097u, 20000u}) {
    for (bool compress : {true, false}) {
      SCOPED_TRACE(std::to_string(n) + (compress ? " compressed" : " plain"));
      const std::string text = sampleText(n);
      std::string error;
      EXPECT_EQ(decode(makeBook(text, compress), &error), text);
      EXPECT_EQ(error, "");
    }
  }
}

TEST(PalmDocReader, DamagedAndForeignFilesAreRefused) {
  const Bytes good = makeBook(sampleText(9000), true);  // three text records
  ASSERT_GT(good.size(), 200u);
  // rec0 is the file offset of record 0, read from its entry in the record list; later cases patch
  // header fields at fixed distances from it.
  const size_t rec0 = palmdoc::getBigEndian32(good.data() + palmdoc::recordEntryOffset(0));
  struct Case {
    const char* name;
    Bytes book;
    const char* expect;  // start of the message
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}, "not a PalmDOC e-book"});
  cases.push_back({"header only", Bytes(good.begin(), good.begin() + 70), "not a PalmDOC e-book"});
  Bytes other = good;
  // The expected message quotes only "BOOK", the first four of the eight bytes written.
  std::copy_n("BOOKMOBI", 8, other.begin() + 60);
  cases.push_back({"another type", other, "not a PalmDOC e-book: its type is \"BOOK\""});
  // Dropping 40 bytes shortens the last record while the record list still promises them.
  Bytes truncated(good.begin(), good.end() - 40);
  cases.push_back({"truncated", truncated, "damaged PalmDOC e-book"});
  Bytes beyond = good;
  palmdoc::putBigEndian32(beyond.data() + palmdoc::recordEntryOffset(2),
                          static_cast<uint32_t>(good.size() + 10));
  cases.push_back(
      {"offset beyond the end", beyond, "damaged PalmDOC e-book: record 2 lies outside"});
  Bytes backwards = good;
  // An offset of 0 places record 1 inside the database header.
  palmdoc::putBigEndian32(backwards.data() + palmdoc::recordEntryOffset(1), 0);
  cases.push_back({"offset inside the header", backwards, "damaged PalmDOC e-book: record 1 lies"});
  Bytes tooMany = good;
  // 500 entries would run the record list past the end of the file.
  palmdoc::putBigEndian16(tooMany.data() + palmdoc::kRecordCountOffset, 500);
  cases.push_back({"record list past the end", tooMany, "damaged PalmDOC e-book: the record list"});
  Bytes length = good;
  // 9001 is one more than the 9000 bytes of text actually stored.
  palmdoc::putBigEndian32(length.data() + rec0 + 4, 9001);
  cases.push_back({"wrong text length", length, "damaged PalmDOC e-book: record 0 gives"});
  Bytes version = good;
  palmdoc::putBigEndian16(version.data() + rec0, 17480);
  cases.push_back({"unknown version", version, "not a PalmDOC e-book this program can read"});
  Bytes count = good;
  // Record 0 claims nine text records, while the book holds three.
  palmdoc::putBigEndian16(count.data() + rec0 + 8, 9);
  cases.push_back({"too many text records", count, "damaged PalmDOC e-book: record 0 names 9"});
  Bytes reachBack = good;
  const size_t rec1 = palmdoc::getBigEndian32(good.data() + palmdoc::recordEntryOffset(1));
  reachBack[rec1] = 0x80;  // a copy as the first code reaches before the record
  reachBack[rec1 + 1] = 0x43;
  cases.push_back({"copy before the start", reachBack, "damaged PalmDOC e-book: record 1: "});
  Bytes plainTooLong = makeBook(sampleText(100), false);
  const size_t prec0 = palmdoc::getBigEndian32(plainTooLong.data() + palmdoc::recordEntryOffset(0));
  // The single text record grows by 5000 bytes to 5100, and the length in record 0 is raised to
  // match, so only the per-record size check can fail.
  plainTooLong.resize(plainTooLong.size() + 5000, 'x');
  palmdoc::putBigEndian32(plainTooLong.data() + prec0 + 4, 5100);
  cases.push_back(
      {"plain record over 4096", plainTooLong, "damaged PalmDOC e-book: record 1 holds"});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    decode(c.book, &error);
    // rfind with position 0 matches only at the start, so this asserts that the message begins
    // with expect.
    EXPECT_EQ(error.rfind(c.expect, 0), 0u) << error;
  }
}

TEST(PalmDocReader, RandomBytesNeverCrash) {
  std::mt19937 rng(11);
  const Bytes good = makeBook(sampleText(9000), true);
  for (int i = 0; i < 2000; ++i) {
    Bytes b = good;
    if (i % 2 == 0) {
      // Every other trial also cuts the book to a random length from 0 up to its full size.
      b.resize(rng() % (good.size() + 1));
    }
    for (int k = 0; k < 4; ++k) {
      // Four random bytes are overwritten, skipped when truncation left nothing.
      if (!b.empty()) b[rng() % b.size()] = static_cast<std::uint8_t>(rng());
    }
    std::string error;
    decode(b, &error);  // must not crash or read out of bounds
  }
}

}  // namespace
