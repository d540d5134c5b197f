// PalmDOC record encoding: the control-byte filter, the encoder and the
// decoder of the code stream described in palmdoc/format.h.
//
// The encoder must reproduce the original tool's output byte for byte. That
// tool grows a candidate string at the current position one byte at a time
// and searches the window for each length with a plain forward scan, always
// from the start of the window or from the previous (shorter) match. Since
// the first occurrence of a longer string is never before the first
// occurrence of its prefix, the result is the same as a greedy longest-match
// search that prefers the oldest position among the longest matches, with the
// match length capped at 10 and at the byte before the record's last one (a
// candidate that reaches the end of the record is flushed without its last
// byte). Copies shorter than 3 bytes are never used. This file computes that
// answer with hash chains over 3-byte prefixes walked forward (oldest first),
// so the walk can stop at the first match of the longest possible length.
#include "palmdoc/compress.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace palmdoc {

namespace {

// Hash chains: one bucket per 3-byte prefix hash holding the oldest position
// not yet known to be below the window, and for each position the next
// position with the same hash.
constexpr unsigned kHashBits = 13;
constexpr std::size_t kBuckets = std::size_t{1} << kHashBits;
constexpr std::uint16_t kNone = 0xFFFF;  // above every position in a record

// Slack after the text so a match test may read a few bytes past the record.
constexpr std::size_t kPadding = 16;

// Before the escape runs are merged every byte may cost two code bytes.
constexpr std::size_t kWorkSize = 2 * RecordBuffer::kCapacity + kPadding;

inline unsigned hash3(const std::uint8_t* p) {
  std::uint32_t v = static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 |
                    static_cast<std::uint32_t>(p[2]);
  return (v * 2654435761u) >> (32 - kHashBits);
}

// Length of the common prefix of a and b, at most `limit`.
inline std::size_t commonPrefix(const std::uint8_t* a, const std::uint8_t* b, std::size_t limit) {
  std::size_t n = 0;
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}

}  // namespace

struct RecordBuffer::Areas {
  std::uint8_t text[kCapacity + kPadding] = {};
  std::uint8_t work[kWorkSize] = {};
  std::uint16_t next[kCapacity] = {};
  std::uint16_t bucket[kBuckets];

  Areas() { std::fill(std::begin(bucket), std::end(bucket), kNone); }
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
// byte; bytes 0x01..0x08 and 0x80..0xFF get a one-byte escape (merged into
// runs later).
void RecordBuffer::emitLiteral(std::uint8_t c, bool& space) {
  if (space) {
    space = false;
    if (c >= 0x40 && c <= 0x7F) {
      *out_++ = static_cast<std::uint8_t>(c ^ 0x80);
      return;
    }
    *out_++ = ' ';
  } else if (c == ' ') {
    space = true;
    return;
  }
  if ((c >= 0x01 && c <= 0x08) || c >= 0x80) *out_++ = 0x01;
  *out_++ = c;
}

void RecordBuffer::emitCopy(std::size_t distance, std::size_t length, bool& space) {
  if (space) {
    *out_++ = ' ';
    space = false;
  }
  std::size_t code = distance * 8 + (length - kMinCopy);
  *out_++ = static_cast<std::uint8_t>(0x80 + (code >> 8));
  *out_++ = static_cast<std::uint8_t>(code & 0xFF);
}

// Joins up to eight adjacent one-byte escapes (01 x 01 y ...) into one count
// byte followed by their bytes, in place.
void RecordBuffer::mergeEscapes() {
  std::uint8_t* w = areas_->work;
  std::size_t n = static_cast<std::size_t>(out_ - w);
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < n) {
    w[j] = w[i];
    if (w[j] >= 0x80 && w[j] <= 0xBF) {
      ++i;
      ++j;
      w[j] = w[i];
    } else if (w[j] == 0x01) {
      w[j + 1] = w[i + 1];
      while (i + 2 < n && w[i + 2] == 0x01 && w[j] < kMaxEscapeRun) {
        ++w[j];
        w[j + w[j]] = w[i + 3];
        i += 2;
      }
      j += w[j];
      i += 1;
    }
    ++i;
    ++j;
  }
  out_ = w + j;
}

std::uint32_t RecordBuffer::compress() {
  Areas& a = *areas_;
  if (data_ != a.text) return length_;  // already compressed
  const std::size_t len = length_;
  const std::uint8_t* b = a.text;
  std::memset(a.text + len, 0, kPadding);
  out_ = a.work;
  data_ = a.work;

  // Chains over every position that starts a 3-byte string, oldest first.
  const std::size_t chained = len >= kMinCopy ? len - kMinCopy + 1 : 0;
  for (std::size_t p = chained; p-- > 0;) {
    unsigned h = hash3(b + p);
    a.next[p] = a.bucket[h];
    a.bucket[h] = static_cast<std::uint16_t>(p);
  }

  bool space = false;
  std::size_t head = 0;
  while (head < len) {
    // A copy may not reach the record's last byte and holds at most 10.
    std::size_t cap = std::min(kMaxCopy, len - head - 1);
    std::size_t best = kMinCopy - 1;
    std::size_t bestPos = 0;
    if (cap >= kMinCopy) {
      std::size_t windowStart = head > kMaxDistance ? head - kMaxDistance : 0;
      std::uint16_t& first = a.bucket[hash3(b + head)];
      while (first < windowStart) first = a.next[first];
      for (std::size_t p = first; p < head; p = a.next[p]) {
        // Only a match longer than the best so far counts (older ones win
        // ties), and it must agree at the byte that would make it longer.
        if (b[p + best] != b[head + best]) continue;
        std::size_t n = commonPrefix(b + p, b + head, cap);
        if (n > best) {
          best = n;
          bestPos = p;
          if (n == cap) break;
        }
      }
    }
    if (best >= kMinCopy) {
      std::size_t distance = head - bestPos;
      if (std::memcmp(b + bestPos, b + head, best) != 0) {
        auto u = [](std::uint8_t c) { return static_cast<unsigned>(c); };
        std::printf("!! bug source %x%x%x, dest %x%x%x, %d bytes\n", u(b[bestPos]),
                    u(b[bestPos + 1]), u(b[bestPos + 2]), u(b[head]), u(b[head + 1]),
                    u(b[head + 2]), static_cast<int>(best));
        emitLiteral(b[head], space);
        ++head;
        continue;
      }
      if (distance > kMaxDistance || best > kMaxCopy) {
        std::printf("\n!! error dist overflow\n");
        emitLiteral(b[head], space);
        ++head;
        continue;
      }
      emitCopy(distance, best, space);
      head += best;
    } else {
      emitLiteral(b[head], space);
      ++head;
    }
  }
  if (space) *out_++ = ' ';

  // Leave every bucket empty for the next record.
  for (std::size_t p = 0; p < chained; ++p) a.bucket[hash3(b + p)] = kNone;

  mergeEscapes();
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
