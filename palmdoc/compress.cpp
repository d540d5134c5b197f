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
// This file computes that answer with hash chains walked forward (oldest
// first) over 3- and 5-byte prefixes. Common words make the 3-byte chains of
// prose long, so only the 5-byte chain is walked in full (for the longest
// match, stopping early at the longest possible length); when it holds no
// match, the 3-byte chain is walked on from its first true entry to the first
// one that also agrees in the fourth byte. Linking every position into a
// chain costs about as much as all the searches together, so a separate
// 4-byte chain, needed only when no 5-byte match exists, does not pay.
#include "palmdoc/compress.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

namespace palmdoc {

namespace {

// Hash chains, one per prefix length: a bucket per prefix hash holds the
// oldest position not yet known to be below the window, and each position
// links to the next one with the same hash.
constexpr unsigned kHashBits = 12;
constexpr std::size_t kBuckets = std::size_t{1} << kHashBits;
constexpr std::uint16_t kNone = 0xFFFF;  // above every position in a record
constexpr std::size_t kLevels = 2;       // prefixes of 3 and 5 bytes

// Slack after the text so a prefix key may read a few bytes past the record.
constexpr std::size_t kPadding = 16;

// No input byte costs more than two code bytes.
constexpr std::size_t kWorkSize = 2 * RecordBuffer::kCapacity + kPadding;

// The eight bytes at p as one number, first byte lowest (the text area's
// padding makes the read safe). Only the first five are ever used.
inline std::uint64_t key8(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

// Hash of the first 3 + level bytes of a key8 value. The shift drops the
// other bytes and puts the prefix in the high bits, where the multiplier
// mixes best; any hash would do, since a chain is only ever a list of
// candidates whose bytes are compared.
template <std::size_t level>
inline unsigned hashLevel(std::uint64_t key) {
  constexpr unsigned kDrop = 8 * (5 - level);
  return static_cast<unsigned>(((key << kDrop) * 0x9E3779B97F4A7C15u) >> (64 - kHashBits));
}

// Whether the first n (3 or 4) bytes of a and b are equal.
inline bool samePrefix(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && (n == 3 || a[3] == b[3]);
}

// Length of the common prefix of a and b, at most `limit` (10 at most). Reads
// up to 8 bytes at both, which the text area's padding allows.
inline std::size_t commonPrefix(const std::uint8_t* a, const std::uint8_t* b, std::size_t limit) {
  std::size_t n = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t x, y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    if (std::uint64_t diff = x ^ y) {
      return std::min<std::size_t>(static_cast<std::size_t>(std::countr_zero(diff)) / 8, limit);
    }
    n = sizeof x;
    if (n >= limit) return limit;
  }
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}

// The consistency checks of the encoder: a copy must repeat bytes that are
// really there, within reach of one copy code. Both hold by construction;
// should one ever fail, the diagnostic is printed and a literal is written
// instead, so the record still decodes correctly.
bool copyIsConsistent(const std::uint8_t* b, std::size_t head, std::size_t from,
                      std::size_t length) {
  if (commonPrefix(b + from, b + head, length) != length) {
    auto u = [](std::uint8_t c) { return static_cast<unsigned>(c); };
    std::printf("!! bug source %x%x%x, dest %x%x%x, %d bytes\n", u(b[from]), u(b[from + 1]),
                u(b[from + 2]), u(b[head]), u(b[head + 1]), u(b[head + 2]),
                static_cast<int>(length));
    return false;
  }
  if (head - from > kMaxDistance || length > kMaxCopy) {
    std::printf("\n!! error dist overflow\n");
    return false;
  }
  return true;
}

struct Chain {
  std::uint16_t next[RecordBuffer::kCapacity] = {};
  std::uint16_t bucket[kBuckets];

  Chain() { std::fill(std::begin(bucket), std::end(bucket), kNone); }

  // The oldest position with this hash at or after windowStart (kNone if
  // none); positions before it are dropped for good, since the window only
  // moves forward.
  std::uint16_t first(unsigned hash, std::size_t windowStart) {
    std::uint16_t& p = bucket[hash];
    while (p < windowStart) p = next[p];
    return p;
  }
};

}  // namespace

struct RecordBuffer::Areas {
  std::uint8_t text[kCapacity + kPadding] = {};
  std::uint8_t work[kWorkSize] = {};
  Chain chains[kLevels];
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

// Writes one input byte: a pending space merges with 0x40..0x7F into one code
// byte; bytes 0x01..0x08 and 0x80..0xFF are escaped.
inline void RecordBuffer::emitLiteral(std::uint8_t c, bool& space) {
  if (space) {
    space = false;
    if (c >= 0x40 && c <= 0x7F) {
      *out_++ = static_cast<std::uint8_t>(c ^ 0x80);
      escapeGroup_ = nullptr;
      return;
    }
    *out_++ = ' ';
    escapeGroup_ = nullptr;
  } else if (c == ' ') {
    space = true;
    return;
  }
  if ((c >= 0x01 && c <= 0x08) || c >= 0x80) {
    emitEscaped(c);
  } else {
    *out_++ = c;
    escapeGroup_ = nullptr;
  }
}

// Escaped bytes that follow each other directly in the code stream share one
// count byte, up to eight of them; the ninth starts a new group. (This is the
// same grouping as a pass that joins adjacent one-byte escapes afterwards.)
inline void RecordBuffer::emitEscaped(std::uint8_t c) {
  if (escapeGroup_ != nullptr && *escapeGroup_ < kMaxEscapeRun) {
    ++*escapeGroup_;
  } else {
    escapeGroup_ = out_;
    *out_++ = 0x01;
  }
  *out_++ = c;
}

inline void RecordBuffer::emitCopy(std::size_t distance, std::size_t length, bool& space) {
  if (space) {
    *out_++ = ' ';
    space = false;
  }
  std::size_t code = distance * 8 + (length - kMinCopy);
  *out_++ = static_cast<std::uint8_t>(0x80 + (code >> 8));
  *out_++ = static_cast<std::uint8_t>(code & 0xFF);
  escapeGroup_ = nullptr;
}

std::uint32_t RecordBuffer::compress() {
  Areas& a = *areas_;
  if (data_ != a.text) return length_;  // already compressed
  const std::size_t len = length_;
  const std::uint8_t* b = a.text;
  std::memset(a.text + len, 0, kPadding);
  out_ = a.work;
  escapeGroup_ = nullptr;
  data_ = a.work;

  // Chains over every position that starts a 3-byte string, oldest first.
  // Near the end of the record the longer keys take in padding bytes; such
  // positions are only ever compared byte by byte within the record.
  const std::size_t chained = len >= kMinCopy ? len - kMinCopy + 1 : 0;
  auto link = [&a](std::size_t level, unsigned h, std::size_t p) {
    Chain& c = a.chains[level];
    c.next[p] = c.bucket[h];
    c.bucket[h] = static_cast<std::uint16_t>(p);
  };
  for (std::size_t p = chained; p-- > 0;) {
    const std::uint64_t key = key8(b + p);
    link(0, hashLevel<0>(key), p);
    link(1, hashLevel<2>(key), p);
  }

  bool space = false;
  std::size_t head = 0;
  while (head < len) {
    // A copy may not reach the record's last byte and holds at most 10.
    std::size_t cap = std::min(kMaxCopy, len - head - 1);
    std::size_t best = 0;
    std::size_t bestPos = 0;
    if (cap >= kMinCopy) {
      const std::size_t windowStart = head > kMaxDistance ? head - kMaxDistance : 0;
      const std::uint8_t* h = b + head;
      const std::uint64_t key = key8(h);
      // The first (oldest) position whose 3 bytes match; a hash chain may
      // hold other strings with the same hash.
      Chain& c3 = a.chains[0];
      std::size_t p3 = c3.first(hashLevel<0>(key), windowStart);
      while (p3 < head && !samePrefix(b + p3, h, kMinCopy)) p3 = c3.next[p3];
      if (p3 < head) {
        best = kMinCopy;
        bestPos = p3;
        if (cap > kMinCopy + 1) {
          // The oldest of the longest matches of 5 bytes or more, if any.
          Chain& c5 = a.chains[1];
          std::size_t longest = kMinCopy + 1;
          for (std::size_t p = c5.first(hashLevel<2>(key), windowStart); p < head; p = c5.next[p]) {
            // Only a match longer than the best so far counts (older ones win
            // ties), and it must agree at the byte that would make it longer.
            if (b[p + longest] != h[longest]) continue;
            std::size_t n = commonPrefix(b + p, h, cap);
            if (n > longest) {
              longest = n;
              bestPos = p;
              if (n == cap) break;
            }
          }
          if (longest > kMinCopy + 1) best = longest;
        }
        if (best == kMinCopy && cap > kMinCopy) {
          // No match of 5 bytes: the oldest match of 4, if any, comes at or
          // after the oldest match of 3 in the 3-byte chain.
          for (std::size_t p = p3; p < head; p = c3.next[p]) {
            if (samePrefix(b + p, h, kMinCopy + 1)) {
              best = kMinCopy + 1;
              bestPos = p;
              break;
            }
          }
        }
      }
    }
    if (best >= kMinCopy && !copyIsConsistent(b, head, bestPos, best)) best = 0;
    if (best >= kMinCopy) {
      emitCopy(head - bestPos, best, space);
      head += best;
    } else {
      emitLiteral(b[head], space);
      ++head;
    }
  }
  if (space) *out_++ = ' ';

  // Leave every bucket empty for the next record (one sweep is cheaper
  // than hashing every position again).
  if (chained > 0) {
    for (Chain& c : a.chains) std::fill(std::begin(c.bucket), std::end(c.bucket), kNone);
  }

  length_ = static_cast<std::uint32_t>(out_ - a.work);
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
