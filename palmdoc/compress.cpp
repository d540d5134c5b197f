// PalmDOC record encoding: the control-byte filter, the encoder and the
// decoder of the code stream described in palmdoc/format.h.
//
// The encoder's output is fixed byte for byte by its definition: it grows a
// candidate string at the current position one byte at a time and searches
// the window for each length with a plain forward scan, always from the
// start of the window or from the previous (shorter) match. Since
// the first occurrence of a longer string is never before the first
// occurrence of its prefix, the result is the same as a greedy longest-match
// search that prefers the oldest position among the longest matches, with the
// match length capped at 10 and at the byte before the record's last one (a
// candidate that reaches the end of the record is flushed without its last
// byte). Copies shorter than 3 bytes are never used.
//
// This file computes that answer with one hash chain over 3-byte prefixes,
// linked oldest first, so that a walk meets the candidates in the order the
// definition prefers them: a candidate counts only when it is longer than the
// best so far, and the walk stops at the longest possible length. A candidate
// is tested with one 8-byte comparison against the current position, masked
// to the bytes it must share to beat the best so far, which also passes over
// the strings that only share the hash.
//
// Where the time goes, measured on prose and on converted RTF: hashing and
// linking every position is cheap, since it runs without branches; a search
// costs mostly its mispredicted branches (is there a match at all, where the
// chain ends), so the code keeps the other branches of a search rare. The
// best match is the first candidate in about two searches of three, so a
// second chain over longer prefixes, which would shorten the walks, costs
// more to link than it saves.
#include "palmdoc/compress.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

namespace palmdoc {

namespace {

// The hash chain: a bucket per hash of a 3-byte prefix holds the oldest
// position not yet dropped from the window, and each position links to the
// next one with the same hash.
constexpr unsigned kHashBits = 12;
constexpr std::size_t kBuckets = std::size_t{1} << kHashBits;
constexpr std::uint16_t kNone = 0xFFFF;  // above every position in a record

// Positions that have left the window are dropped from the buckets in groups
// of this many.
constexpr std::size_t kDropGroup = 16;

// Slack after the text, zeroed for each record. The searches read 8 bytes at
// positions up to 4 before the record's end and 8 bytes from 7 on, the
// hashing up to 2 bytes past the chained positions rounded up to 16: at
// most 14 bytes past the end.
constexpr std::size_t kPadding = 16;

// No input byte costs more than two code bytes.
constexpr std::size_t kWorkSize = 2 * RecordBuffer::kCapacity + kPadding;

// The eight bytes at p as one number, first byte lowest.
inline std::uint64_t load64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

// Hashes of the 3-byte strings at positions 0 to n - 1, and of a few more
// when n is not a multiple of 16 (their values are never used; the reads
// reach 2 bytes past n rounded up to 16). A linear hash in 16-bit arithmetic
// keeps the top bits of x * kHashMul0 + c * kHashMul2, where x holds the
// first two bytes and c the third; any hash would do, since a chain is only
// ever a list of candidates whose bytes are compared.
constexpr std::uint16_t kHashMul0 = 0x9E37;
constexpr std::uint16_t kHashMul2 = 0x79B9;

#if defined(__has_builtin) && defined(__BYTE_ORDER__)
#if __has_builtin(__builtin_shufflevector) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define PALMDOC_VECTOR_HASH 1
#endif
#endif

#if defined(PALMDOC_VECTOR_HASH)
// Sixteen positions at a time: the 16-bit lanes of the loads at p and p + 1
// hold the first two bytes of the even and of the odd positions, and the
// high bytes of the lanes at p + 1 and p + 2 their third bytes.
void hashAll(const std::uint8_t* b, std::size_t n, std::uint16_t* hashes) {
  using Lanes = std::uint16_t __attribute__((vector_size(16)));
  for (std::size_t p = 0; p < n; p += 16) {
    Lanes v0, v1, v2;
    std::memcpy(&v0, b + p, sizeof v0);
    std::memcpy(&v1, b + p + 1, sizeof v1);
    std::memcpy(&v2, b + p + 2, sizeof v2);
    const Lanes even = (v0 * kHashMul0 + (v1 >> 8) * kHashMul2) >> (16 - kHashBits);
    const Lanes odd = (v1 * kHashMul0 + (v2 >> 8) * kHashMul2) >> (16 - kHashBits);
    const Lanes low = __builtin_shufflevector(even, odd, 0, 8, 1, 9, 2, 10, 3, 11);
    const Lanes high = __builtin_shufflevector(even, odd, 4, 12, 5, 13, 6, 14, 7, 15);
    std::memcpy(hashes + p, &low, sizeof low);
    std::memcpy(hashes + p + 8, &high, sizeof high);
  }
}
#else
void hashAll(const std::uint8_t* b, std::size_t n, std::uint16_t* hashes) {
  for (std::size_t p = 0; p < n; ++p) {
    const unsigned x = b[p] | static_cast<unsigned>(b[p + 1]) << 8;
    const unsigned t = x * kHashMul0 + b[p + 2] * unsigned{kHashMul2};
    hashes[p] = static_cast<std::uint16_t>((t & 0xFFFF) >> (16 - kHashBits));
  }
}
#endif

#ifndef NDEBUG
// The consistency checks of the encoder: a copy must repeat bytes that are
// really there, within reach of one copy code. Both hold by construction
// (the length is counted on the bytes themselves, and the walk never leaves
// the window); debug builds check them on every copy, print the diagnostic
// should one ever fail and write a literal instead, so the record still
// decodes correctly.
bool copyIsConsistent(const std::uint8_t* b, std::size_t head, std::size_t from,
                      std::size_t length) {
  if (length > kMaxCopy || std::memcmp(b + from, b + head, length) != 0) {
    auto u = [](std::uint8_t c) { return static_cast<unsigned>(c); };
    std::printf("!! bug source %x%x%x, dest %x%x%x, %d bytes\n", u(b[from]), u(b[from + 1]),
                u(b[from + 2]), u(b[head]), u(b[head + 1]), u(b[head + 2]),
                static_cast<int>(length));
    return false;
  }
  if (from >= head || head - from > kMaxDistance) {
    std::printf("\n!! error dist overflow\n");
    return false;
  }
  return true;
}
#else
constexpr bool copyIsConsistent(const std::uint8_t*, std::size_t, std::size_t, std::size_t) {
  return true;
}
#endif

struct Chain {
  std::uint16_t hash[RecordBuffer::kCapacity] = {};
  std::uint16_t next[RecordBuffer::kCapacity] = {};
  std::uint16_t bucket[kBuckets];

  Chain() { clear(); }

  // Leaves every bucket empty.
  void clear() {
    static_assert(kNone == 0xFFFF, "one byte value fills the buckets");
    std::memset(bucket, 0xFF, sizeof bucket);
  }

  // Links positions 0 to n - 1, each in front of the later ones with the
  // same hash, so that every chain runs oldest first.
  void link(const std::uint8_t* b, std::size_t n) {
    hashAll(b, n, hash);
    // Through plain pointers: the compiler then keeps the stores as they
    // are instead of merging those to next[] with extra instructions.
    std::uint16_t* const nx = next;
    std::uint16_t* const bk = bucket;
    auto put = [nx, bk, this](std::size_t p) {
      const unsigned h = hash[p];
      nx[p] = bk[h];
      bk[h] = static_cast<std::uint16_t>(p);
    };
    std::size_t p = n;
    for (; p >= 4; p -= 4) {
      put(p - 1);
      put(p - 2);
      put(p - 3);
      put(p - 4);
    }
    while (p > 0) put(--p);
  }

  // Drops positions `from` to from + kDropGroup - 1, which must have left the
  // window, as must every position before them. Each is then the oldest
  // remaining entry of its chain, so its bucket moves on to its successor.
  void drop(std::size_t from) {
#pragma GCC unroll 16
    for (std::size_t k = 0; k < kDropGroup; ++k) bucket[hash[from + k]] = next[from + k];
  }
};

// For each best length so far (up to 10), the bytes of a load64 value that a
// candidate must share with the current position to be longer: the first
// best + 1 of them (all eight from best = 7 on; the rest is compared apart).
constexpr std::uint64_t kLongerMask[kMaxCopy + 1] = {
    0xFF,
    0xFFFF,
    0xFFFFFF,
    0xFFFFFFFF,
    0xFFFFFFFFFF,
    0xFFFFFFFFFFFF,
    0xFFFFFFFFFFFFFF,
    ~std::uint64_t{0},
    ~std::uint64_t{0},
    ~std::uint64_t{0},
    ~std::uint64_t{0},
};

// The oldest of the longest matches, of at least 3 and at most `cap` bytes,
// for the string at `head` among the positions from `first` on in its chain
// that come before head; returns its length (0 if none) and sets `from`.
inline std::size_t longestMatch(const std::uint8_t* b, const Chain& chain, std::size_t first,
                                std::size_t head, std::size_t cap, std::size_t& from) {
  const std::uint8_t* h = b + head;
  const std::uint64_t key = load64(h);
  const std::uint64_t key7 = load64(h + 7);
  // A set top bit stops a count of equal bytes at 7.
  constexpr std::uint64_t kStop = std::uint64_t{1} << 63;
  // Candidates must beat a length of 2, so share the first 3 bytes.
  std::size_t longest = kMinCopy - 1;
  std::uint64_t mask = kLongerMask[longest];
  for (std::size_t p = first; p < head; p = chain.next[p]) {
    const std::uint64_t diff = load64(b + p) ^ key;
    if ((diff & mask) != 0) continue;
    // The length, without branches: bytes 0 to 6 in one count and, when
    // they all agree, bytes 7 to 13 in another. It is longer than the best
    // so far unless the mask covers all eight bytes and the rest decides.
    std::size_t n = static_cast<std::size_t>(std::countr_zero(diff | kStop)) / 8;
    const std::size_t more =
        static_cast<std::size_t>(std::countr_zero((load64(b + p + 7) ^ key7) | kStop)) / 8;
    n += more & (std::size_t{0} - static_cast<std::size_t>(n == 7));
    n = n < cap ? n : cap;
    const bool longer = n > longest;
    from = longer ? p : from;
    longest = longer ? n : longest;
    if (longest == cap) return cap;
    mask = kLongerMask[longest];
  }
  return longest >= kMinCopy ? longest : 0;
}

// Writes the code stream. Kept in locals of compress(), so that its fields
// stay in registers while it stores bytes.
struct CodeWriter {
  std::uint8_t* out;
  // The count byte of the latest group of escaped bytes; the group is still
  // open while it ends at out, that is while no other code has followed it.
  std::uint8_t* escapeGroup = nullptr;
  bool space = false;  // a space waits to be written

  // One input byte: a pending space merges with 0x40..0x7F into one code
  // byte; bytes 0x01..0x08 and 0x80..0xFF are escaped.
  void literal(std::uint8_t c) {
    if (space) {
      space = false;
      if (c >= 0x40 && c <= 0x7F) {
        *out++ = static_cast<std::uint8_t>(c ^ 0x80);
        return;
      }
      *out++ = ' ';
    } else if (c == ' ') {
      space = true;
      return;
    }
    if ((c >= 0x01 && c <= 0x08) || c >= 0x80) {
      escaped(c);
    } else {
      *out++ = c;
    }
  }

  // Escaped bytes that follow each other directly in the code stream share
  // one count byte, up to eight of them; the ninth starts a new group. (This
  // is the same grouping as a pass that joins adjacent one-byte escapes
  // afterwards.)
  void escaped(std::uint8_t c) {
    if (escapeGroup != nullptr && escapeGroup + 1 + *escapeGroup == out &&
        *escapeGroup < kMaxEscapeRun) {
      ++*escapeGroup;
    } else {
      escapeGroup = out;
      *out++ = 0x01;
    }
    *out++ = c;
  }

  void copy(std::size_t distance, std::size_t length) {
    if (space) {
      *out++ = ' ';
      space = false;
    }
    const std::size_t code = 0x8000 + distance * 8 + (length - kMinCopy);
    out[0] = static_cast<std::uint8_t>(code >> 8);
    out[1] = static_cast<std::uint8_t>(code & 0xFF);
    out += 2;
  }

  void finish() {
    if (space) *out++ = ' ';
    space = false;
  }
};

}  // namespace

struct RecordBuffer::Areas {
  std::uint8_t text[kCapacity + kPadding] = {};
  std::uint8_t work[kWorkSize] = {};
  Chain chain;
};

RecordBuffer::RecordBuffer() : areas_(std::make_unique<Areas>()), data_(areas_->text) {}

RecordBuffer::~RecordBuffer() = default;

std::size_t RecordBuffer::assign(const std::uint8_t* bytes, std::size_t size) {
  std::size_t n = std::min(size, kCapacity);
  if (n > 0) std::memcpy(areas_->text, bytes, n);
  data_ = areas_->text;
  length_ = static_cast<std::uint32_t>(n);
  return n;
}

std::uint8_t* RecordBuffer::textArea() {
  data_ = areas_->text;
  return areas_->text;
}

void RecordBuffer::setLength(std::size_t length) {
  length_ = static_cast<std::uint32_t>(std::min(length, kCapacity));
}

std::uint32_t RecordBuffer::stripControlBytes() {
  std::uint8_t* b = data_;
  std::size_t n = length_;
  std::size_t j = 0;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint8_t c = b[i];
    if (c <= 8) continue;
    if (c == '\r') {
      if (i + 1 < n && b[i + 1] == '\n') continue;  // the LF stays
      c = '\n';
    }
    b[j++] = c;
  }
  length_ = static_cast<std::uint32_t>(j);
  return length_;
}

std::uint32_t RecordBuffer::compress() {
  Areas& a = *areas_;
  if (data_ != a.text) return length_;  // already compressed
  const std::size_t len = length_;
  const std::uint8_t* b = a.text;
  std::memset(a.text + len, 0, kPadding);
  data_ = a.work;

  // The chain over every position that starts a 3-byte string.
  Chain& chain = a.chain;
  const std::size_t chained = len >= kMinCopy ? len - kMinCopy + 1 : 0;
  chain.link(b, chained);

  // A copy holds at most 10 bytes and may not reach the record's last byte,
  // so none starts in the last three.
  const std::size_t copyEnd = len > kMinCopy ? len - kMinCopy : 0;
  CodeWriter w{a.work};
  std::size_t head = 0;
  std::size_t dropped = 0;  // positions before this are out of the buckets
  while (head < copyEnd) {
    std::size_t first;
    if (head <= kMaxDistance) {
      first = chain.bucket[chain.hash[head]];
    } else {
      // Positions before windowStart have left the window: drop them in
      // whole groups, and walk past the few left over.
      const std::size_t windowStart = head - kMaxDistance;
      while (windowStart >= dropped + kDropGroup) {
        chain.drop(dropped);
        dropped += kDropGroup;
      }
      first = chain.bucket[chain.hash[head]];
      while (first < windowStart) first = chain.next[first];
    }
    std::size_t from = 0;
    const std::size_t best =
        longestMatch(b, chain, first, head, std::min(kMaxCopy, len - 1 - head), from);
    if (best != 0 && copyIsConsistent(b, head, from, best)) {
      w.copy(head - from, best);
      head += best;
    } else {
      w.literal(b[head]);
      ++head;
    }
  }
  for (; head < len; ++head) w.literal(b[head]);
  w.finish();

  // Leave every bucket empty for the next record (one sweep is cheaper
  // than going over the chains).
  if (chained > 0) chain.clear();

  length_ = static_cast<std::uint32_t>(w.out - a.work);
  return length_;
}

const char* decompress(const std::uint8_t* codes, std::size_t size, std::vector<std::uint8_t>& out,
                       std::size_t maxOutput) {
  static constexpr char kTruncated[] = "darevev: record code stream is truncated";
  static constexpr char kTooLong[] = "darevev: record decodes to more bytes than allowed";
  static constexpr char kBadCopy[] = "darevev: record copy reaches before the start of the record";
  out.clear();
  out.reserve(std::min(maxOutput, size * 2));
  std::size_t i = 0;
  while (i < size) {
    std::uint8_t b = codes[i++];
    if (b == 0x00 || (b >= 0x09 && b <= 0x7F)) {
      if (out.size() >= maxOutput) return kTooLong;
      out.push_back(b);
    } else if (b <= 0x08) {
      if (size - i < b) return kTruncated;
      if (maxOutput - out.size() < b) return kTooLong;
      out.insert(out.end(), codes + i, codes + i + b);
      i += b;
    } else if (b <= 0xBF) {
      if (i >= size) return kTruncated;
      unsigned w = static_cast<unsigned>(b) << 8 | codes[i++];
      std::size_t distance = (w & 0x3FFF) >> 3;
      std::size_t length = (w & 7) + kMinCopy;
      if (distance == 0 || distance > out.size()) return kBadCopy;
      if (maxOutput - out.size() < length) return kTooLong;
      std::size_t from = out.size() - distance;
      for (std::size_t k = 0; k < length; ++k) out.push_back(out[from + k]);
    } else {
      if (maxOutput - out.size() < 2) return kTooLong;
      out.push_back(' ');
      out.push_back(static_cast<std::uint8_t>(b ^ 0x80));
    }
  }
  return nullptr;
}

}  // namespace palmdoc
