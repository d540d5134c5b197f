// The PalmDOC database layout and code-stream constants, written down once
// for the writer, the decoder and the tests, with big-endian put/get helpers.
//
// A PalmDOC e-book is a Palm OS record database. Every number is big-endian.
//
//   offset 0     database header (78 bytes)
//     +0  name[32]        title, at most 31 bytes, NUL-terminated (byte 31 is 0)
//     +32 attributes  u16 = 0          +34 version u16 = 0
//     +36 created     u32 = 06D144AE   +40 modified u32 = 06D144AE
//     +44 backed up   u32 = 0          +48 modification number u32 = 0
//     +52 appInfo     u32 = 0          +56 sortInfo u32 = 0
//     +60 type   "TEXt"                +64 creator "REAd"
//     +68 uniqueIdSeed u32 = 0         +72 nextRecordList u32 = 0
//     +76 number of records u16 = n + 1
//   offset 78    record list: n + 1 entries of 8 bytes
//     +0 data offset u32   +4 attributes 0x40 and unique ID 0x6F8000 + index
//        (together the u32 0x406F8000 + index)
//   then         2 zero bytes
//   offset 80 + 8 * (n + 1): record 0 (16 bytes)
//     +0 version u16 (2 compressed, 1 plain)  +2 reserved u16 = 0
//     +4 text length u32  +8 record count u16 = n  +10 record size u16 = 4096
//     +12 current position u32 = 0
//   then         records 1 to n, each the next 4096 text bytes (the last one
//                the rest), compressed or plain
//
// Code stream of a compressed record (each code starts with a byte b):
//   00        the byte 00
//   01..08    the next b bytes, unchanged
//   09..7F    the byte b
//   80..BF    copy: w = b << 8 | next byte, distance (w & 0x3FFF) >> 3 (1 to
//             2047), length (w & 7) + 3 (3 to 10), from that far back in the
//             record's own output, one byte at a time (may overlap)
//   C0..FF    a space followed by the byte b ^ 0x80
#ifndef TAMSEL_PALMDOC_FORMAT_H_
#define TAMSEL_PALMDOC_FORMAT_H_

#include <cstddef>
#include <cstdint>

namespace palmdoc {

// Database header.
inline constexpr std::size_t kHeaderSize = 78;
inline constexpr std::size_t kNameSize = 32;  // title bytes plus the NUL
inline constexpr std::size_t kMaxTitleLength = kNameSize - 1;
inline constexpr std::size_t kNameOffset = 0;
inline constexpr std::size_t kCreationDateOffset = 36;
inline constexpr std::size_t kModificationDateOffset = 40;
inline constexpr std::size_t kTypeOffset = 60;
inline constexpr std::size_t kCreatorOffset = 64;
inline constexpr std::size_t kRecordCountOffset = 76;
inline constexpr std::uint32_t kFixedDate = 0x06D144AE;  // 16 Aug 1907 19:38:22 (since 1904)
inline constexpr char kDatabaseType[4] = {'T', 'E', 'X', 't'};
inline constexpr char kCreator[4] = {'R', 'E', 'A', 'd'};

// Record list.
inline constexpr std::size_t kRecordListOffset = kHeaderSize;
inline constexpr std::size_t kRecordEntrySize = 8;
inline constexpr std::uint32_t kRecordEntryTag = 0x406F8000;  // attributes 0x40, unique ID base
inline constexpr std::size_t kListPaddingSize = 2;

// Record 0.
inline constexpr std::size_t kRecord0Size = 16;
inline constexpr std::uint16_t kVersionCompressed = 2;
inline constexpr std::uint16_t kVersionPlain = 1;

// Text records.
inline constexpr std::size_t kRecordSize = 4096;
// The header's record count (text records + record 0) is 16 bits wide.
inline constexpr std::uint32_t kMaxTextRecords = 0xFFFF - 1;
inline constexpr std::uint64_t kMaxTextLength =
    static_cast<std::uint64_t>(kMaxTextRecords) * kRecordSize;

// Code stream.
inline constexpr std::size_t kMaxDistance = 2047;
inline constexpr std::size_t kMinCopy = 3;
inline constexpr std::size_t kMaxCopy = 10;
inline constexpr std::size_t kMaxEscapeRun = 8;

// File offset of the list entry of record `index` (0 is record 0).
constexpr std::size_t recordEntryOffset(std::size_t index) {
  return kRecordListOffset + kRecordEntrySize * index;
}

// File offset of record 0 for `textRecords` text records.
constexpr std::size_t record0Offset(std::size_t textRecords) {
  return recordEntryOffset(textRecords + 1) + kListPaddingSize;
}

// Number of text records for a text of `textLength` bytes.
constexpr std::uint64_t textRecordCount(std::uint64_t textLength) {
  return (textLength + kRecordSize - 1) / kRecordSize;
}

inline void putBigEndian16(std::uint8_t* out, std::uint16_t value) {
  out[0] = static_cast<std::uint8_t>(value >> 8);
  out[1] = static_cast<std::uint8_t>(value);
}

inline void putBigEndian32(std::uint8_t* out, std::uint32_t value) {
  out[0] = static_cast<std::uint8_t>(value >> 24);
  out[1] = static_cast<std::uint8_t>(value >> 16);
  out[2] = static_cast<std::uint8_t>(value >> 8);
  out[3] = static_cast<std::uint8_t>(value);
}

inline std::uint16_t getBigEndian16(const std::uint8_t* in) {
  return static_cast<std::uint16_t>(in[0] << 8 | in[1]);
}

inline std::uint32_t getBigEndian32(const std::uint8_t* in) {
  return static_cast<std::uint32_t>(in[0]) << 24 | static_cast<std::uint32_t>(in[1]) << 16 |
         static_cast<std::uint32_t>(in[2]) << 8 | static_cast<std::uint32_t>(in[3]);
}

}  // namespace palmdoc

#endif  // TAMSEL_PALMDOC_FORMAT_H_
