// Tests of the PalmDOC writer: the encoder's exact bytes, its agreement with
// a plain transcription of the encoding rules on thousands of records, the
// decoder's checks, the database layout, and the writer's failure handling.
#include "palmdoc/palmdoc.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "palmdoc/compress.h"
#include "palmdoc/format.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Copies a string's characters into a byte vector, so literal text can be compared with encoder
// and decoder output.
Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Formats bytes as two-digit uppercase hex separated by spaces, so a mismatch in EXPECT_EQ prints
// a readable byte-by-byte diff. buf holds two digits and the terminating NUL.
std::string hex(const Bytes& b) {
  std::string s;
  char buf[4];
  for (std::size_t i = 0; i < b.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%02X", b[i]);
    if (i) s += ' ';
    s += buf;
  }
  return s;
}

// ---------------------------------------------------------------------------
// Reference encoder: the encoding rules transcribed step by step, with the
// plain forward scan for every candidate. Slow; the fast encoder must give
// exactly its bytes.

std::optional<std::size_t> refFindFirst(const std::uint8_t* area, std::size_t n,
                                        const std::uint8_t* pattern, std::size_t m) {
  // Returns the index of the first place where the m pattern bytes occur in the n area bytes, by
  // trying each start from the left. Because of this, the reference always picks the farthest
  // match inside the window.
  if (n < m) return std::nullopt;
  for (std::size_t i = 0; i + m <= n; ++i) {
    if (area[i] == pattern[0] && std::memcmp(area + i, pattern, m) == 0) return i;
  }
  return std::nullopt;
}

// Bytes 0x01 to 0x08 and 0x80 to 0xFF would be read as codes, so each gets a one-byte escape count
// of 1 in front. refMerge later joins neighbouring escapes into one group.
void refPlain(Bytes& out, std::uint8_t c) {
  if ((c >= 0x01 && c <= 0x08) || c >= 0x80) out.push_back(0x01);
  out.push_back(c);
}

// Holds back a space until the next byte is known. A space followed by 0x40 to 0x7F becomes the
// single byte c ^ 0x80, for example " b" gives 0xE2. Otherwise the space is written plainly. A
// second space also takes the else branch, so "  " becomes 20 20.
void refEmitLiteral(Bytes& out, std::uint8_t c, bool& space) {
  if (space) {
    if (c >= 0x40 && c <= 0x7F) {
      out.push_back(c ^ 0x80);
    } else {
      out.push_back(0x20);
      refPlain(out, c);
    }
    space = false;
  } else if (c == 0x20) {
    space = true;
  } else {
    refPlain(out, c);
  }
}

// Joins runs of single escapes (01 xx 01 yy ...) into one count byte followed by up to eight
// bytes. For example, 01 85 01 86 01 87 becomes 03 85 86 87. It works in place: a group of k
// escapes shrinks from 2k to k+1 bytes, so the write index j stays at or behind the read index i.
void refMerge(Bytes& w) {
  std::size_t n = w.size();
  // The 16 bytes of slack keep the lookahead reads w[i + 1] and w[i + 3] inside the vector when a
  // group ends at the last byte.
  w.resize(n + 16);
  std::size_t i = 0, j = 0;
  while (i < n) {
    w[j] = w[i];
    // A copy code's first byte is 0x80 to 0xBF. Its second byte is copied without inspection, so a
    // second byte of 0x01 is never taken as an escape.
    if (w[j] >= 0x80 && w[j] <= 0xBF) {
      ++i;
      ++j;
      w[j] = w[i];
    } else if (w[j] == 0x01) {
      w[j + 1] = w[i + 1];
      // Stops at a count of 8. For example, ten escaped bytes give 08 plus eight bytes, then 02
      // plus two bytes.
      while (i + 2 < n && w[i + 2] == 0x01 && w[j] < 8) {
        w[j] = static_cast<std::uint8_t>(w[j] + 1);
        w[j + w[j]] = w[i + 3];
        i += 2;
      }
      // Moves j past the count and the bytes just placed. i has already skipped the merged pairs,
      // and the steps below skip the last escaped byte.
      j += w[j];
      i += 1;
    }
    ++i;
    ++j;
  }
  w.resize(j);
}

// Grows the candidate string b[head, tail) one byte at a time while it still occurs earlier in the
// window. When it stops growing, it emits either literals or one copy of the longest length that
// matched. The literals go through the space and escape rules, and the whole stream goes through
// refMerge at the end.
Bytes referenceCompress(const Bytes& b) {
  const std::size_t len = b.size();
  Bytes out;
  // head starts the bytes not yet emitted and tail ends the candidate. searchStart is where the
  // earlier occurrence is searched for. The first candidate is the single byte at head.
  std::size_t head = 0, tail = 1, searchStart = 0;
  bool space = false;
  while (head != len) {
    // A copy reaches back at most 2047 bytes, the most that 11 distance bits can hold.
    if (head - searchStart > 2047) searchStart = head - 2047;
    // The area runs up to tail and so contains the candidate itself. The search therefore always
    // succeeds at least at head, and matches that overlap the candidate, as in runs, are allowed.
    auto found = refFindFirst(&b[searchStart], tail - searchStart, &b[head], tail - head);
    std::size_t hit = found ? searchStart + *found : SIZE_MAX;
    // Extension stops when the candidate occurs only at head, has grown to 11 bytes, or tail has
    // reached the end. Tail reaching the end stops growth even if the match goes on, so the last
    // byte of a record is never inside a copy.
    if (!found || hit == head || tail - head > 10 || tail == len) {
      // The length that last matched is tail - head - 1. Below 3 it is written as a literal of the
      // head byte only, and the search continues from head + 1.
      if (tail - head < 4) {
        refEmitLiteral(out, b[head], space);
        ++head;
      } else {
        if (space) {
          out.push_back(0x20);
          space = false;
        }
        // Packs the distance into the upper 11 bits and the length minus 3 into the lower 3.
        // Example: "the cat the cat" stops with head 8, tail 15 and the match at 0. That gives 8 *
        // 8 + 7 - 4 = 67, written 80 43: a copy of "the ca" from 8 back, with the final 't' as a
        // literal.
        std::size_t code = (head - searchStart) * 8 + (tail - head) - 4;
        out.push_back(static_cast<std::uint8_t>(0x80 + (code >> 8)));
        out.push_back(static_cast<std::uint8_t>(code & 0xFF));
        // The copy covered head up to tail - 2. Encoding resumes at the byte that ended the match.
        head = tail - 1;
      }
      // Resets the window start. The clamp at the top of the loop then limits it to 2047 back for
      // the new head.
      searchStart = 0;
    } else {
      // A longer candidate cannot first occur before the first occurrence of its shorter prefix,
      // so the next search starts at the hit. This keeps the farthest match. For example, twenty
      // 'a' give 61, then 80 0F (distance 1, length 10), then 80 5D (distance 11, length 8), then
      // a final 61.
      searchStart = hit;
    }
    // Holds tail at the end of the record, so the remaining bytes are handled from the head side.
    // This leaves at most three literals after the last copy.
    if (tail == len) --tail;
    ++tail;
  }
  // A space still held at the end of the record is written plainly.
  if (space) out.push_back(0x20);
  refMerge(out);
  return out;
}

// Runs the encoder under test on one record and returns the bytes it leaves in the buffer.
Bytes fastCompress(const Bytes& text) {
  palmdoc::RecordBuffer record;
  record.assign(text.data(), text.size());
  record.compress();
  return Bytes(record.data(), record.data() + record.length());
}

// ---------------------------------------------------------------------------
// Compression examples, byte for byte.

struct CompressCase {
  // Label shown by SCOPED_TRACE when a case fails.
  const char* name;
  Bytes text;
  // Exact expected encoder output. It is also fed to the decoder, which must give back text.
  Bytes codes;
};

Bytes repeat(std::uint8_t c, std::size_t n) { return Bytes(n, c); }

// Each case is checked three ways: the fast encoder, the reference, and decoding the expected
// codes back to the text.
TEST(PalmDocCompress, ExamplesGiveExactCodes) {
  const CompressCase cases[] = {
      {"empty record", {}, {}},
      {"the cat twice",
       bytesOf("the cat the cat"),
       {0x74, 0x68, 0x65, 0xE3, 0x61, 0x74, 0x20, 0x80, 0x43, 0x74}},
      {"lone space", bytesOf(" "), {0x20}},
      {"space before a letter", bytesOf("a b"), {0x61, 0xE2}},
      {"two spaces", bytesOf("  "), {0x20, 0x20}},
      {"high byte escaped", {0x85}, {0x01, 0x85}},
      {"low control byte escaped", {0x01}, {0x01, 0x01}},
      {"three escapes merged", {0x85, 0x86, 0x87}, {0x03, 0x85, 0x86, 0x87}},
      {"ninth escape starts a new group",
       {0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89},
       {0x08, 0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x02, 0x88, 0x89}},
      {"run of ten 0x85", repeat(0x85, 10), {0x01, 0x85, 0x80, 0x0D, 0x01, 0x85}},
      {"plain bytes stored as themselves",
       {0x00, 0x09, 0x0A, 0x1F, 0x41, 0x7F},
       {0x00, 0x09, 0x0A, 0x1F, 0x41, 0x7F}},
      {"twenty letters a", repeat('a', 20), {0x61, 0x80, 0x0F, 0x80, 0x5D, 0x61}},
      {"abc four times", bytesOf("abcabcabcabc"), {0x61, 0x62, 0x63, 0x80, 0x1D, 0x63}},
      {"space before a high byte", {0x20, 0x90}, {0x20, 0x01, 0x90}},
      {"space before a low control byte", {0x20, 0x05}, {0x20, 0x01, 0x05}},
      {"space before a digit", bytesOf(" 1"), {0x20, 0x31}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hex(fastCompress(c.text)), hex(c.codes));
    EXPECT_EQ(hex(referenceCompress(c.text)), hex(c.codes));
    Bytes back;
    // ASSERT ends the test at the first code sequence the decoder rejects, before back is
    // compared.
    ASSERT_EQ(palmdoc::decompress(c.codes.data(), c.codes.size(), back), nullptr);
    EXPECT_EQ(hex(back), hex(c.text));
  }
}

// A second compress must return the same length and leave the copy code at byte 7 as it is, so the
// test requires that a compressed record is not encoded again.
TEST(PalmDocCompress, SecondCompressChangesNothing) {
  palmdoc::RecordBuffer record;
  Bytes text = bytesOf("the cat the cat");
  record.assign(text.data(), text.size());
  EXPECT_EQ(record.compress(), 10u);
  EXPECT_EQ(record.compress(), 10u);
  EXPECT_EQ(record.data()[7], 0x80);
}

// assign returns how many bytes it took. Text longer than a record is cut to kRecordSize.
TEST(PalmDocCompress, AssignTakesAtMostOneRecord) {
  palmdoc::RecordBuffer record;
  Bytes text(5000, 'x');
  EXPECT_EQ(record.assign(text.data(), text.size()), palmdoc::kRecordSize);
  EXPECT_EQ(record.length(), palmdoc::kRecordSize);
}

// ---------------------------------------------------------------------------
// Property: the fast encoder equals the reference and decodes back, on
// records of many kinds.

const char* const kWords[] = {
    "the",    "of",    "and",    "to",      "in",    "a",      "is",     "that",  "it",   "was",
    "for",    "on",    "are",    "with",    "as",    "his",    "they",   "be",    "at",   "one",
    "have",   "this",  "from",   "by",      "hot",   "word",   "but",    "what",  "some", "we",
    "can",    "out",   "other",  "were",    "all",   "there",  "when",   "up",    "use",  "your",
    "how",    "said",  "an",     "each",    "she",   "which",  "do",     "their", "time", "if",
    "will",   "way",   "about",  "many",    "then",  "them",   "write",  "would", "like", "so",
    "these",  "her",   "long",   "make",    "thing", "see",    "him",    "two",   "has",  "look",
    "more",   "day",   "could",  "go",      "come",  "did",    "number", "sound", "no",   "most",
    "people", "river", "garden", "morning", "quiet", "letter", "window", "across"};

// Builds prose from the common-word table, capitalising after sentence ends. The 0x92 apostrophe
// adds bytes that need an escape. The text is cut to exactly size bytes, which may split a word.
Bytes englishText(std::mt19937& rng, std::size_t size) {
  std::uniform_int_distribution<std::size_t> word(0, std::size(kWords) - 1);
  std::uniform_int_distribution<int> pct(0, 99);
  std::string s;
  bool capital = true;
  while (s.size() < size) {
    std::string w = kWords[word(rng)];
    // Table words are lowercase ASCII, so shifting the first letter by 'A' - 'a' makes it a
    // capital.
    if (capital) w[0] = static_cast<char>(w[0] - 'a' + 'A');
    capital = false;
    s += w;
    int r = pct(rng);
    if (r < 8) {
      s += ". ";
      capital = true;
    } else if (r < 12) {
      s += ", ";
    } else if (r < 14) {
      s += ".\n\n";
      capital = true;
    } else if (r < 15) {
      s += "\x92s ";  // a typographic apostrophe from the Palm character set
    } else {
      s += ' ';
    }
  }
  s.resize(size);
  return bytesOf(s);
}

// Uniform bytes from 0 to alphabet - 1. Small alphabets give many short repeats, and 256 gives
// nearly incompressible data.
Bytes randomBytes(std::mt19937& rng, std::size_t size, int alphabet) {
  std::uniform_int_distribution<int> byte(0, alphabet - 1);
  Bytes b(size);
  for (auto& c : b) c = static_cast<std::uint8_t>(byte(rng));
  return b;
}

// Runs of 1 to 40 copies of one byte, mixing space, escaped bytes, 0x00 and 0x01, to test
// overlapping copies of distance 1.
Bytes runs(std::mt19937& rng, std::size_t size) {
  static const std::uint8_t kRunBytes[] = {' ', 'a', 0x85, 0x00, 0x01, '\n', 0xFF, '-'};
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kRunBytes) - 1);
  std::uniform_int_distribution<std::size_t> length(1, 40);
  Bytes b;
  while (b.size() < size) b.insert(b.end(), length(rng), kRunBytes[pick(rng)]);
  b.resize(size);
  return b;
}

// Random text with blocks repeated at distances around the window's edge.
Bytes farRepeats(std::mt19937& rng, std::size_t size) {
  // Each block copies 1 to 14 bytes from 2040 to 2050 back, so some copies fall inside the
  // 2047-byte reach and some fall just outside it.
  Bytes b = randomBytes(rng, size, 256);
  std::uniform_int_distribution<std::size_t> dist(2040, 2050);
  std::uniform_int_distribution<std::size_t> length(1, 14);
  for (std::size_t at = 2040; at + 16 < size; at += 37) {
    std::size_t d = dist(rng);
    // Skips distances that would start before the record. This matters only for the first few
    // blocks, where at is still below 2050.
    if (d > at) continue;
    std::size_t n = length(rng);
    for (std::size_t k = 0; k < n; ++k) b[at + k] = b[at - d + k];
  }
  return b;
}

// Reports the generator kind, index and size, so a failing record can be regenerated from the
// fixed seed.
void checkRecord(const Bytes& text, const char* kind, int index) {
  Bytes fast = fastCompress(text);
  Bytes ref = referenceCompress(text);
  if (fast != ref) {
    ADD_FAILURE() << kind << " record " << index << " (" << text.size()
                  << " bytes): fast encoder differs from the reference";
    // Stops after the first difference, so one bad record gives one failure rather than also a
    // decode failure.
    return;
  }
  Bytes back;
  const char* error = palmdoc::decompress(fast.data(), fast.size(), back);
  if (error != nullptr || back != text) {
    ADD_FAILURE() << kind << " record " << index << ": does not decode back"
                  << (error ? std::string(": ") + error : std::string());
  }
}

// The fixed seed makes every generated record the same on each run.
TEST(PalmDocCompress, FastEncoderEqualsReferenceAndRoundTrips) {
  std::mt19937 rng(20261212);
  std::uniform_int_distribution<std::size_t> anySize(0, palmdoc::kRecordSize);
  std::uniform_int_distribution<std::size_t> shortSize(0, 24);
  std::uniform_int_distribution<int> smallAlphabet(1, 4);
  int count = 0;
  for (int i = 0; i < 400; ++i) checkRecord(randomBytes(rng, anySize(rng), 256), "random", i);
  for (int i = 0; i < 600; ++i) checkRecord(englishText(rng, anySize(rng)), "english", i);
  for (int i = 0; i < 300; ++i) checkRecord(runs(rng, anySize(rng)), "runs", i);
  for (int i = 0; i < 300; ++i) {
    // An alphabet of 2 to 5 byte values.
    checkRecord(randomBytes(rng, anySize(rng), smallAlphabet(rng) + 1), "small alphabet", i);
  }
  for (int i = 0; i < 200; ++i) checkRecord(farRepeats(rng, palmdoc::kRecordSize), "far", i);
  for (int i = 0; i < 2000; ++i) {
    Bytes b = randomBytes(rng, shortSize(rng), 3);
    // Maps 0, 1 and 2 to space, 'a' and 0x85, so short records mix space pairs, escapes and copies
    // near both ends of the record.
    for (auto& c : b) c = " a\x85"[c];
    checkRecord(b, "short", i);
  }
  // count is added by hand from the loop bounds: 400 + 600 + 300 + 300 + 200 + 2000 = 3800, then
  // 256 below.
  count += 3800;
  // Full records of one byte value each, all 256 of them.
  for (int v = 0; v < 256; ++v) checkRecord(Bytes(palmdoc::kRecordSize, v), "one byte", v);
  count += 256;
  EXPECT_GE(count, 4000);
}

// Text as the converters hand it over: prose with two-byte format codes
// (0x7F and a code byte) around words, typographic quotes and accented
// letters from Windows-1252, LF line ends.
Bytes formattedText(std::mt19937& rng, std::size_t size) {
  // Format code bytes, with 0x7F in front of each, mixing values below and above 0x80, so some
  // pairs need escapes and some do not.
  static const std::uint8_t kCodes[] = {0x40, 0x64, 0x82, 0x88, 0x90, 0x92, 0x94, 0x98, 0xD9, 0xF2};
  static const std::uint8_t kHigh[] = {0x93, 0x94, 0x92, 0x97, 0xE9, 0xEF, 0xB7};
  std::uniform_int_distribution<std::size_t> word(0, std::size(kWords) - 1);
  std::uniform_int_distribution<std::size_t> code(0, std::size(kCodes) - 1);
  std::uniform_int_distribution<std::size_t> high(0, std::size(kHigh) - 1);
  std::uniform_int_distribution<int> pct(0, 99);
  Bytes b;
  while (b.size() < size) {
    int r = pct(rng);
    if (r < 20) {
      // Three two-byte format codes in a row, which makes short repeats common.
      for (int k = 0; k < 3; ++k) b.insert(b.end(), {0x7F, kCodes[code(rng)]});
    } else if (r < 25) {
      b.push_back(kHigh[high(rng)]);
    } else if (r < 27) {
      b.push_back('\n');
    }
    std::string w = kWords[word(rng)];
    b.insert(b.end(), w.begin(), w.end());
    b.push_back(pct(rng) < 90 ? ' ' : '.');
  }
  b.resize(size);
  return b;
}

// Long chains: many strings that share their first three bytes and differ
// after one to eight more.
Bytes sharedPrefixes(std::mt19937& rng, std::size_t size) {
  // Tails of 0 to 8 letters from a to c after each "abc", so many candidates share a prefix and
  // the search must go through long lists of earlier occurrences.
  std::uniform_int_distribution<int> tail(0, 8);
  std::uniform_int_distribution<int> letter('a', 'c');
  Bytes b;
  while (b.size() < size) {
    b.insert(b.end(), {'a', 'b', 'c'});
    for (int k = tail(rng); k > 0; --k) b.push_back(static_cast<std::uint8_t>(letter(rng)));
  }
  b.resize(size);
  return b;
}

// A random pattern repeated, with one byte in `every` changed (none if 0).
Bytes periodic(std::mt19937& rng, std::size_t size, std::size_t period, std::size_t every) {
  Bytes pattern = randomBytes(rng, period, 256);
  // When every is 0 this distribution is never used, because the loop below does not run.
  std::uniform_int_distribution<std::size_t> at(0, every > 0 ? every - 1 : 0);
  Bytes b(size);
  for (std::size_t i = 0; i < size; ++i) b[i] = pattern[i % period];
  // Flips one byte at a random place in each complete block of every bytes. A final partial block
  // is left unchanged.
  for (std::size_t i = 0; every > 0 && i + every <= size; i += every) b[i + at(rng)] ^= 0x55;
  return b;
}

// Blocks repeated both 2047 bytes back (within reach of a copy) and 2048 or
// 2049 bytes back (just out of reach), so the window edge decides.
Bytes windowEdge(std::mt19937& rng, std::size_t size) {
  // Blocks of 3 to 12 bytes, 29 apart from 2050 on, with at + 16 < size keeping each copy inside
  // the record.
  Bytes b = randomBytes(rng, size, 256);
  std::uniform_int_distribution<std::size_t> length(3, 12);
  std::uniform_int_distribution<std::size_t> farther(2048, 2049);
  for (std::size_t at = 2050; at + 16 < size; at += 29) {
    std::size_t n = length(rng);
    // Copies from 2048 or 2049 back, one or two bytes past a copy's reach.
    std::copy_n(b.begin() + static_cast<std::ptrdiff_t>(at - farther(rng)), n,
                b.begin() + static_cast<std::ptrdiff_t>(at));
    // The same bytes once more at 2047 back, where a copy may reach them.
    std::copy_n(b.begin() + static_cast<std::ptrdiff_t>(at), n,
                b.begin() + static_cast<std::ptrdiff_t>(at - 2047));
  }
  return b;
}

// Runs of escaped bytes between repeated stretches, so escape groups meet
// copies, spaces and each other.
Bytes escapeRuns(std::mt19937& rng, std::size_t size) {
  // Picks one of four pieces at a time: a run of high bytes, a run of bytes 0x01 to 0x08, one
  // space, or a repeat of the last n bytes.
  std::uniform_int_distribution<int> kind(0, 3);
  std::uniform_int_distribution<std::size_t> length(1, 12);
  std::uniform_int_distribution<int> highByte(0x80, 0xFF);
  std::uniform_int_distribution<int> lowByte(0x01, 0x08);
  Bytes b;
  while (b.size() < size) {
    std::size_t n = length(rng);
    switch (kind(rng)) {
      case 0:
        for (std::size_t k = 0; k < n; ++k) b.push_back(static_cast<std::uint8_t>(highByte(rng)));
        break;
      case 1:
        for (std::size_t k = 0; k < n; ++k) b.push_back(static_cast<std::uint8_t>(lowByte(rng)));
        break;
      case 2:
        b.push_back(' ');
        break;
      default:
        // Repeats only once more than n bytes exist, so the source is always inside b.
        if (b.size() > n) b.insert(b.end(), b.end() - static_cast<std::ptrdiff_t>(n), b.end());
        break;
    }
  }
  b.resize(size);
  return b;
}

// A fixed seed for this test as well, so failing records can be reproduced.
TEST(PalmDocCompress, FastEncoderEqualsReferenceOnLongChainsAndWindowEdges) {
  std::mt19937 rng(20261213);
  std::uniform_int_distribution<std::size_t> anySize(0, palmdoc::kRecordSize);
  struct Kind {
    const char* name;
    Bytes (*make)(std::mt19937&, std::size_t);
    int records;
  };
  const Kind kinds[] = {
      {"formatted text", formattedText, 200},
      {"shared prefixes", sharedPrefixes, 60},
      {"window edge", windowEdge, 60},
      {"escape runs", escapeRuns, 150},
  };
  for (const auto& k : kinds) {
    for (int i = 0; i < k.records; ++i) {
      // Every other record full, where the window slides furthest.
      std::size_t size = i % 2 == 0 ? palmdoc::kRecordSize : anySize(rng);
      checkRecord(k.make(rng, size), k.name, i);
    }
  }
  // Patterns of every period up to 24, repeated exactly or with changes.
  for (std::size_t period = 1; period <= 24; ++period) {
    // 0 leaves the pattern exact. 7, 50 and 500 break it more and more rarely, so copies end at
    // changed bytes after different lengths.
    for (std::size_t every : {0, 7, 50, 500}) {
      checkRecord(periodic(rng, palmdoc::kRecordSize, period, every), "periodic",
                  static_cast<int>(period));
    }
  }
}

TEST(PalmDocCompress, FastEncoderEqualsReferenceAtEveryRecordLength) {
  // One text cut to every length from 0 to a full record: each length ends
  // the record at another point of its copies, escapes and spaces, where the
  // cap before the last byte and the three final literals apply.
  std::mt19937 rng(4096);
  // One fixed full-record text. Every prefix of it is encoded below.
  Bytes text = formattedText(rng, palmdoc::kRecordSize);
  // Long repeats, so that copies run into the end of the record often.
  for (std::size_t at = 300; at + 40 < text.size(); at += 97) {
    std::copy_n(text.begin() + static_cast<std::ptrdiff_t>(at - 250), 30,
                text.begin() + static_cast<std::ptrdiff_t>(at));
  }
  // Encodes kRecordSize + 1 records, from empty to full, so the end of the record falls at every
  // position once.
  for (std::size_t n = 0; n <= text.size(); ++n) {
    checkRecord(Bytes(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n)), "cut",
                static_cast<int>(n));
  }
}

// ---------------------------------------------------------------------------
// Decoder: bounded, and refuses broken streams instead of reading or writing
// out of bounds.

TEST(PalmDocDecompress, RefusesBrokenStreams) {
  // Each case gives a stream the decoder must reject with an error, and the most output it may
  // produce.
  struct Case {
    const char* name;
    Bytes codes;
    std::size_t maxOutput;
  };
  const Case cases[] = {
      {"escape count beyond the end", {0x03, 0x85, 0x86}, 4096},
      {"copy code without its second byte", {0x61, 0x80}, 4096},
      {"copy before the start", {0x61, 0x80, 0x10}, 4096},  // distance 2, one byte out
      {"copy of distance 0", {0x61, 0x80, 0x00}, 4096},
      {"output over the limit", {0x61, 0x62, 0x63}, 2},
      {"copy over the limit", {0x61, 0x80, 0x0F}, 8},
      {"space pair over the limit", {0x61, 0xE2}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes out;
    // A non-null return is the error message, and even then out must stay within maxOutput.
    // Examples: 80 10 is a copy from 2 back after one output byte, and 80 0F asks for 10 bytes
    // after 1 with a limit of 8.
    EXPECT_NE(palmdoc::decompress(c.codes.data(), c.codes.size(), out, c.maxOutput), nullptr);
    EXPECT_LE(out.size(), c.maxOutput);
  }
}

// Covers 13 byte values at every length from 0 to 3: 13 * 13 * 13 triples, each cut four ways. The
// return value is ignored, and only the output bound is checked.
TEST(PalmDocDecompress, SurvivesEveryShortStream) {
  // Every stream of up to three bytes from an alphabet covering each code
  // kind: no crash, output within the bound.
  const std::uint8_t kAlphabet[] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x41, 0x7F,
                                    0x80, 0x87, 0xBF, 0xC0, 0xFF, 0x20};
  Bytes codes, out;
  for (std::uint8_t a : kAlphabet) {
    for (std::uint8_t b : kAlphabet) {
      for (std::uint8_t c : kAlphabet) {
        codes = {a, b, c};
        for (std::size_t n = 0; n <= 3; ++n) {
          // n limits how much of the triple the decoder may read, so truncated codes are tested
          // too.
          palmdoc::decompress(codes.data(), n, out, 5);
          EXPECT_LE(out.size(), 5u);
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Database files.

class TempDir {
 public:
  // Creates a unique directory under TMPDIR, or under /tmp when TMPDIR is unset or empty. mkdtemp
  // needs a writable NUL-terminated buffer, which is why the pattern is copied into a vector.
  TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/palmdoc_test.XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
  }
  ~TempDir() {
    std::error_code ec;
    // Gives the owner full rights on the top directory before removing the tree. The error_code
    // overloads report failures in ec, so neither call throws from the destructor.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }
  // Names of the entries in the directory, sorted.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    // Listing entries lets tests show that the writer left no stray or temporary files. Sorting
    // makes the list easy to compare with a fixed vector.
    for (const auto& e : fs::directory_iterator(path_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string path_;
};

// Writes without checking for errors. A failure shows up later as a mismatch.
void writeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Reads the whole file. A missing file gives an empty vector.
Bytes readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Fields read from a database file by parse, so tests can compare them with the text they wrote.
struct Database {
  std::string name;
  std::uint16_t records = 0;  // header count: text records + 1
  // Offsets of every record from the record list, record 0 included.
  std::vector<std::uint32_t> offsets;
  // The 32-bit word after each offset, which parse requires to be 0x406F8000 plus the record
  // index.
  std::vector<std::uint32_t> tags;
  std::uint16_t version = 0;
  std::uint32_t textLength = 0;
  std::uint16_t textRecords = 0;
  std::uint16_t recordSize = 0;
  std::vector<Bytes> payloads;  // records 1 to n as stored
};

// Parses a database and checks everything that must hold for any input.
Database parse(const Bytes& f) {
  // Each check on a fixed field is an EXPECT, so parsing continues and returns what it could read.
  // It returns early only where reading further would leave the file.
  Database db;
  EXPECT_GE(f.size(), palmdoc::kHeaderSize);
  if (f.size() < palmdoc::kHeaderSize) return db;
  // The name is read up to its NUL. f[31] must be 0, so a name is at most 31 bytes.
  db.name.assign(reinterpret_cast<const char*>(f.data()));
  EXPECT_EQ(f[31], 0);
  for (std::size_t i = 32; i < 36; ++i) EXPECT_EQ(f[i], 0) << "attributes/version " << i;
  // Both fields at 36 and 40 must hold this fixed value. The same bytes appear in the expected
  // file of the empty-text test.
  EXPECT_EQ(palmdoc::getBigEndian32(&f[36]), 0x06D144AEu);
  EXPECT_EQ(palmdoc::getBigEndian32(&f[40]), 0x06D144AEu);
  for (std::size_t i = 44; i < 60; ++i) EXPECT_EQ(f[i], 0) << "header byte " << i;
  // Bytes 60 to 67 hold the type and creator as eight ASCII characters.
  EXPECT_EQ(std::string(&f[60], &f[68]), "TEXtREAd");
  for (std::size_t i = 68; i < 76; ++i) EXPECT_EQ(f[i], 0) << "header byte " << i;
  db.records = palmdoc::getBigEndian16(&f[76]);
  // Record 0 follows the header, the list of entries and two gap bytes. For example, two text
  // records give 78 + 3 * 8 + 2 = 104.
  std::size_t record0 = palmdoc::record0Offset(db.records - 1u);
  EXPECT_GE(f.size(), record0 + palmdoc::kRecord0Size);
  // Without at least one record, or when record 0 does not fit, the entries cannot be read.
  if (db.records == 0 || f.size() < record0 + palmdoc::kRecord0Size) return db;
  for (std::size_t i = 0; i < db.records; ++i) {
    db.offsets.push_back(palmdoc::getBigEndian32(&f[palmdoc::recordEntryOffset(i)]));
    db.tags.push_back(palmdoc::getBigEndian32(&f[palmdoc::recordEntryOffset(i) + 4]));
    EXPECT_EQ(db.tags.back(), 0x406F8000u + i);
  }
  // These are the two gap bytes between the record list and record 0.
  EXPECT_EQ(f[record0 - 2], 0);
  EXPECT_EQ(f[record0 - 1], 0);
  EXPECT_EQ(db.offsets[0], record0);
  const std::uint8_t* r0 = &f[record0];
  db.version = palmdoc::getBigEndian16(r0);
  // Record 0 is 16 bytes: version, two zero bytes, text length, text record count, record size and
  // four zero bytes.
  EXPECT_EQ(palmdoc::getBigEndian16(r0 + 2), 0);
  db.textLength = palmdoc::getBigEndian32(r0 + 4);
  db.textRecords = palmdoc::getBigEndian16(r0 + 8);
  db.recordSize = palmdoc::getBigEndian16(r0 + 10);
  EXPECT_EQ(palmdoc::getBigEndian32(r0 + 12), 0u);
  // The header count must be the text records plus record 0.
  EXPECT_EQ(db.textRecords + 1u, db.records);
  if (db.records > 1) {
    // The first text record must start right after record 0's 16 bytes.
    EXPECT_EQ(db.offsets[1], record0 + palmdoc::kRecord0Size);
  }
  for (std::size_t i = 1; i < db.records; ++i) {
    // A record ends where the next one starts, and the last one ends at the end of the file. This
    // is why payloads hold the stored bytes and not a length from a header.
    std::size_t end = i + 1 < db.records ? db.offsets[i + 1] : f.size();
    EXPECT_LE(db.offsets[i], end);
    EXPECT_LE(end, f.size());
    if (db.offsets[i] > end || end > f.size()) return db;
    db.payloads.emplace_back(f.begin() + db.offsets[i], f.begin() + end);
  }
  return db;
}

// The text the database holds, decoding compressed records.
Bytes textOf(const Database& db) {
  // Decodes each payload on its own and joins them in order, so copies may not reach across
  // records.
  Bytes text, part;
  for (const auto& p : db.payloads) {
    // Version 2 means compressed. Any other version is taken as plain stored text.
    if (db.version == palmdoc::kVersionCompressed) {
      EXPECT_EQ(palmdoc::decompress(p.data(), p.size(), part), nullptr);
    } else {
      part = p;
    }
    text.insert(text.end(), part.begin(), part.end());
  }
  return text;
}

// Each test gets its own temporary directory, which is removed when the fixture is destroyed.
class PalmDocWriter : public ::testing::Test {
 protected:
  // Turns the filter off after each test, so a test that turned it on cannot change the next one.
  void TearDown() override { setStripControlBytes(false); }

  // Writes `text` to a file, converts it and returns the database bytes.
  Bytes convert(const Bytes& text, const char* title = "Title", bool compress = true) {
    // Each call overwrites in.txt and out.pdb, so one test can convert many cases in the same
    // directory.
    writeFile(dir.file("in.txt"), text);
    const char* error =
        writePalmDoc(dir.file("in.txt").c_str(), dir.file("out.pdb").c_str(), title, compress);
    EXPECT_EQ(error, nullptr) << error;
    // After a successful conversion, only the input and the database may exist, with no temporary
    // file left behind.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.txt", "out.pdb"}));
    return readFile(dir.file("out.pdb"));
  }

  TempDir dir;
};

// Builds the whole 104-byte file by hand: the 78-byte header, one 8-byte entry pointing at offset
// 88, two gap bytes and the 16 bytes of record 0. Text length and text record count stay 0.
TEST_F(PalmDocWriter, EmptyTextGivesRecordZeroAlone) {
  Bytes expected(104, 0);
  std::memcpy(&expected[0], "Empty", 5);
  const std::uint8_t date[] = {0x06, 0xD1, 0x44, 0xAE};
  std::memcpy(&expected[36], date, 4);
  std::memcpy(&expected[40], date, 4);
  std::memcpy(&expected[60], "TEXtREAd", 8);
  expected[77] = 1;  // one record
  // Offset 88 for record 0, then the fixed tag for record 0.
  const std::uint8_t entry[] = {0, 0, 0, 88, 0x40, 0x6F, 0x80, 0x00};
  std::memcpy(&expected[78], entry, 8);
  // Record 0 starts at byte 88, and the version is the low byte of its first field.
  expected[89] = 2;          // version: compressed
  // Record 0 + 10 is the record size, whose high byte 0x10 gives 4096.
  expected[88 + 10] = 0x10;  // record size 4096
  EXPECT_EQ(hex(convert({}, "Empty")), hex(expected));
}

// Record counts follow from 4096-byte records. 4097 bytes need 2 records, and 100000 bytes need
// 25, because 24 * 4096 = 98304.
TEST_F(PalmDocWriter, LayoutExamples) {
  std::mt19937 rng(7);
  struct Case {
    const char* name;
    Bytes text;
    bool compress;
    std::uint16_t textRecords;
    // For example, plain 5000 bytes leave 5000 - 4096 = 904 bytes in the last record.
    std::size_t lastPayload;  // size of the last stored record when plain
  };
  const Case cases[] = {
      {"exactly one record", englishText(rng, 4096), true, 1, 0},
      {"one byte more", englishText(rng, 4097), true, 2, 0},
      {"5000 bytes", englishText(rng, 5000), true, 2, 0},
      {"plain 5000 bytes", englishText(rng, 5000), false, 2, 904},
      {"plain 4097 bytes", randomBytes(rng, 4097, 256), false, 2, 1},
      {"many records", englishText(rng, 100000), true, 25, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = convert(c.text, "Title", c.compress);
    Database db = parse(file);
    EXPECT_EQ(db.textRecords, c.textRecords);
    EXPECT_EQ(db.textLength, c.text.size());
    EXPECT_EQ(db.recordSize, 4096);
    EXPECT_EQ(db.version, c.compress ? 2 : 1);
    EXPECT_EQ(textOf(db), c.text);
    if (!c.compress) {
      // Plain records sit exactly where the provisional offsets put them.
      for (std::size_t i = 1; i < db.offsets.size(); ++i) {
        // Plain records are all 4096 bytes except the last, so record i starts 16 bytes after
        // record 0 plus (i - 1) * 4096.
        EXPECT_EQ(db.offsets[i], db.offsets[0] + 16 + (i - 1) * 4096);
      }
      EXPECT_EQ(db.payloads.back().size(), c.lastPayload);
    } else {
      // Every record is the encoder's output for its own 4096 bytes.
      for (std::size_t i = 0; i < db.payloads.size(); ++i) {
        // The last record may be shorter, so the slice is cut at the text's end.
        std::size_t from = i * 4096, to = std::min(c.text.size(), from + 4096);
        Bytes part(c.text.begin() + from, c.text.begin() + to);
        EXPECT_EQ(db.payloads[i], fastCompress(part)) << "record " << i + 1;
      }
    }
  }
}

// 5000 bytes need two text records, so the count field is 3. The text length 5000 is 0x1388.
TEST_F(PalmDocWriter, FieldBytesOf5000ByteText) {
  Bytes file = convert(Bytes(5000, 'x'));
  EXPECT_EQ(hex(Bytes(&file[76], &file[78])), "00 03");
  std::size_t record0 = palmdoc::record0Offset(2);
  EXPECT_EQ(record0, 104u);
  EXPECT_EQ(hex(Bytes(&file[record0 + 4], &file[record0 + 8])), "00 00 13 88");
  EXPECT_EQ(hex(Bytes(&file[record0 + 8], &file[record0 + 10])), "00 02");
}

TEST_F(PalmDocWriter, TitleIsCutTo31Bytes) {
  struct Case {
    const char* title;
    std::string stored;
  };
  const Case cases[] = {
      {"A title of forty characters, exactly 40", "A title of forty characters, ex"},
      {"Exactly thirty-one bytes long!!", "Exactly thirty-one bytes long!!"},
      {"", ""},
      {nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title ? c.title : "(null)");
    Bytes file = convert(bytesOf("text"), c.title);
    ASSERT_GE(file.size(), 32u);
    // The name is read up to its NUL. A nullptr title must give an empty name, as an empty title
    // does.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data())), c.stored);
    EXPECT_EQ(file[31], 0);
  }
}

// Each case runs with the filter on in both plain and compressed mode, then once more with it off.
TEST_F(PalmDocWriter, ControlByteFilter) {
  struct Case {
    const char* name;
    Bytes text;
    Bytes stored;
  };
  // 4095 'a' and a CR fill the first record exactly, so the LF starts the second record.
  Bytes crAtEnd(4096, 'a');
  crAtEnd[4095] = '\r';
  crAtEnd.push_back('\n');
  crAtEnd.push_back('b');
  Bytes crAtEndStored = crAtEnd;
  // The test expects a CR at the end of a record to become an LF on its own, and the LF that opens
  // the next record to be kept. This gives two line feeds here, while within one record "\r\r\n"
  // gives two, as "x\n\ny" shows.
  crAtEndStored[4095] = '\n';
  const Case cases[] = {
      {"CR LF and lone CR", bytesOf("one\r\ntwo\rthree\n"), bytesOf("one\ntwo\nthree\n")},
      {"bytes 0 to 8 dropped, 9 kept",
       {'a', 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 'b', 0x7F, 0x85},
       {'a', 9, 'b', 0x7F, 0x85}},
      {"CR CR LF", bytesOf("x\r\r\ny"), bytesOf("x\n\ny")},
      {"CR ending one record, LF starting the next", crAtEnd, crAtEndStored},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setStripControlBytes(true);
    EXPECT_TRUE(stripControlBytes());
    for (bool compress : {false, true}) {
      Database db = parse(convert(c.text, "T", compress));
      EXPECT_EQ(hex(textOf(db)), hex(c.stored));
      // The header keeps the unfiltered length, so after dropped bytes it can be larger than the
      // decoded text.
      EXPECT_EQ(db.textLength, c.text.size());  // the length before filtering
    }
    // Off: the text is stored byte for byte.
    setStripControlBytes(false);
    // Only the plain mode is checked with the filter off.
    EXPECT_EQ(textOf(parse(convert(c.text, "T", false))), c.text);
  }
}

// A target that already exists is replaced by the new database, with no other file left behind.
TEST_F(PalmDocWriter, ReplacesAnExistingTargetWithUsualPermissions) {
  writeFile(dir.file("out.pdb"), bytesOf("an older book"));
  // With umask 027, a file created with mode 0666 ends up 0666 & ~027 = 0640. The old umask is
  // restored at once so other tests are not affected.
  mode_t old = ::umask(027);
  Bytes file = convert(bytesOf("new text"));
  ::umask(old);
  EXPECT_EQ(textOf(parse(file)), bytesOf("new text"));
  struct stat st;
  ASSERT_EQ(::stat(dir.file("out.pdb").c_str(), &st), 0);
  // The mode bits of the replaced file must follow the umask.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// ---------------------------------------------------------------------------
// Failures: the message, and every existing file left as it was.

constexpr char kOpenMessage[] = "darevev: problem opening files";

// Each case must fail with the open message and leave the directory exactly as it was: the old
// book unchanged, no new entries and sub still empty.
TEST_F(PalmDocWriter, OpenFailuresLeaveFilesAlone) {
  writeFile(dir.file("in.txt"), bytesOf("some text"));
  writeFile(dir.file("old.pdb"), bytesOf("an older book"));
  writeFile(dir.file("plain"), bytesOf("a regular file"));
  fs::create_directory(dir.file("sub"));
  struct Case {
    const char* name;
    std::string text;
    std::string db;
  };
  const Case cases[] = {
      {"missing text file", dir.file("missing.txt"), dir.file("old.pdb")},
      {"directory as text file", dir.file("sub"), dir.file("old.pdb")},
      {"target under a regular file", dir.file("in.txt"), dir.file("plain/out.pdb")},
      {"target in a missing directory", dir.file("in.txt"), dir.file("none/out.pdb")},
      {"directory as target", dir.file("in.txt"), dir.file("sub")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // These calls go around convert, whose checks assume success.
    const char* error = writePalmDoc(c.text.c_str(), c.db.c_str(), "T", true);
    EXPECT_STREQ(error, kOpenMessage);
    EXPECT_EQ(readFile(dir.file("old.pdb")), bytesOf("an older book"));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.txt", "old.pdb", "plain", "sub"}));
    EXPECT_TRUE(fs::is_empty(dir.file("sub")));
  }
}

// Removes write permission from a directory holding the target, so no file can be created or
// renamed in it.
TEST_F(PalmDocWriter, UnwritableDirectoryFails) {
  // Root ignores directory permissions, which is why the test cannot fail there.
  if (::geteuid() == 0) GTEST_SKIP() << "root may write into any directory";
  writeFile(dir.file("in.txt"), bytesOf("some text"));
  fs::create_directory(dir.file("ro"));
  writeFile(dir.file("ro/old.pdb"), bytesOf("an older book"));
  fs::permissions(dir.file("ro"), fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_STREQ(writePalmDoc(dir.file("in.txt").c_str(), dir.file("ro/old.pdb").c_str(), "T", true),
               kOpenMessage);
  // Restores write permission before the checks. The fixture's cleanup only widens the top
  // directory, so without this ro/old.pdb could not be removed.
  fs::permissions(dir.file("ro"), fs::perms::owner_all);
  EXPECT_EQ(readFile(dir.file("ro/old.pdb")), bytesOf("an older book"));
}

TEST_F(PalmDocWriter, TextTooLongForTheRecordCountIsRefused) {
  // A sparse file one byte longer than 65534 full records.
  {
    int fd = ::open(dir.file("huge.txt").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // ftruncate makes the file that long without writing data, so the limit is tested without
    // filling the disk.
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(palmdoc::kMaxTextLength + 1)), 0);
    ::close(fd);
  }
  writeFile(dir.file("old.pdb"), bytesOf("an older book"));
  // The size is refused before any output file is created, so old.pdb stays and nothing is added.
  EXPECT_STREQ(writePalmDoc(dir.file("huge.txt").c_str(), dir.file("old.pdb").c_str(), "T", true),
               "darevev: text too long for a PalmDOC database");
  EXPECT_EQ(readFile(dir.file("old.pdb")), bytesOf("an older book"));
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"huge.txt", "old.pdb"}));
}

// The database is written in a child process, because the file size limit and the signal setting
// must not apply to the test runner.
TEST_F(PalmDocWriter, WriteFailureKeepsTheOldBookAndLeavesNoTemporaryFile) {
  std::mt19937 rng(3);
  // 300000 random bytes barely compress, so the database is far larger than the 64 KB limit.
  writeFile(dir.file("in.txt"), randomBytes(rng, 300000, 256));
  writeFile(dir.file("old.pdb"), bytesOf("an older book"));
  // In a child limited to files of 64 KB, the database cannot be written.
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Without this, writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process. Ignored, the
    // write fails with an error the writer can report.
    std::signal(SIGXFSZ, SIG_IGN);
    // The soft and hard limits are both 64 KB.
    struct rlimit limit = {65536, 65536};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const char* error =
        writePalmDoc(dir.file("in.txt").c_str(), dir.file("old.pdb").c_str(), "T", true);
    // The child reports through its exit status, and _exit skips the test framework's exit
    // handlers in the child.
    bool expected = error && std::strcmp(error, "darevev: problem writing the database file") == 0;
    ::_exit(expected ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // A child killed by a signal fails here rather than at the exit status check.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the write error was not reported";
  // The old book must be unchanged, and the exact list of entries shows that no partly written
  // temporary file was left.
  EXPECT_EQ(readFile(dir.file("old.pdb")), bytesOf("an older book"));
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.txt", "old.pdb"}));
}

}  // namespace
