// The record buffer of the PalmDOC writer and the PalmDOC code stream: the
// encoder that turns one text record of at most 4096 bytes into its codes,
// the control-byte filter, and a decoder that checks every code it reads.
#ifndef TAMSEL_PALMDOC_COMPRESS_H_
#define TAMSEL_PALMDOC_COMPRESS_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "palmdoc/format.h"

namespace palmdoc {

// The bytes of one record and their count. It owns two fixed areas (text and
// working area) that are reused from record to record, so converting a book
// allocates nothing per record.
class RecordBuffer {
 public:
  // The most text bytes a record holds.
  static constexpr std::size_t kCapacity = kRecordSize;

  RecordBuffer();
  ~RecordBuffer();
  RecordBuffer(const RecordBuffer&) = delete;
  RecordBuffer& operator=(const RecordBuffer&) = delete;

  // Replaces the contents with the first min(size, kCapacity) bytes of
  // `bytes`; returns the number taken.
  std::size_t assign(const std::uint8_t* bytes, std::size_t size);

  // The text area, for reading a record straight into it: fill at most
  // kCapacity bytes, then call setLength.
  std::uint8_t* textArea();
  void setLength(std::size_t length);  // clamped to kCapacity

  const std::uint8_t* data() const { return data_; }
  std::uint32_t length() const { return length_; }

  // Drops bytes 0 to 8, turns CR LF into LF and a lone CR into LF; a CR that
  // ends the record becomes LF. Returns the new length.
  std::uint32_t stripControlBytes();

  // Replaces the contents with their PalmDOC code stream; returns its length.
  // The codes are exactly those of the reference encoder: greedy, the first
  // (oldest) of the longest matches within 2047 bytes, a copy never longer
  // than 10 bytes nor reaching the record's last byte, a space merged into
  // the following 0x40..0x7F byte, and runs of escaped bytes merged into one
  // count byte. Works on the text; once the contents are codes, a second call
  // changes nothing and returns their length.
  std::uint32_t compress();

 private:
  struct Areas;

  std::unique_ptr<Areas> areas_;
  std::uint8_t* data_;
  std::uint32_t length_ = 0;
};

// Decodes one record's code stream into `out` (replacing its contents),
// producing at most `maxOutput` bytes. Returns null on success or a constant
// message when the stream is truncated, a copy reaches before the start of
// the record or has distance 0, or the output would exceed `maxOutput`.
const char* decompress(const std::uint8_t* codes, std::size_t size, std::vector<std::uint8_t>& out,
                       std::size_t maxOutput = kRecordSize);

}  // namespace palmdoc

#endif  // TAMSEL_PALMDOC_COMPRESS_H_
