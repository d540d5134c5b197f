// Decoding a PalmDOC database: the header, the record list, record 0 and
// the text records, each checked before it is used.
#include "palmdoc/reader.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "palmdoc/compress.h"
#include "palmdoc/format.h"

namespace palmdoc {

namespace {

// Shows four bytes as text, with each byte outside printable ASCII (0x20..0x7E) shown as '?', so a
// foreign type or creator cannot put control bytes into the message.
std::string printable4(const std::uint8_t* p) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += (p[i] >= 0x20 && p[i] < 0x7F) ? static_cast<char>(p[i]) : '?';
  return s;
}

// Fills at most two %lu fields, and the arguments arrive as unsigned long to match them; snprintf
// cuts a longer result at 159 characters.
std::string format(const char* fmt, unsigned long a, unsigned long b = 0) {
  char buf[160];
  std::snprintf(buf, sizeof buf, fmt, a, b);
  return buf;
}

}  // namespace

std::string decodeDatabase(const std::uint8_t* data, std::size_t size, const TextSink& sink) {
  // The minimum size keeps the fixed-offset reads of type, creator and record count inside the
  // data.
  if (size < kHeaderSize + kListPaddingSize) return "not a PalmDOC e-book: the file is too short";
  if (std::memcmp(data + kTypeOffset, kDatabaseType, 4) != 0 ||
      std::memcmp(data + kCreatorOffset, kCreator, 4) != 0) {
    return "not a PalmDOC e-book: its type is \"" + printable4(data + kTypeOffset) +
           "\" and its creator \"" + printable4(data + kCreatorOffset) +
           "\" (a PalmDOC e-book has \"TEXt\" and \"REAd\")";
  }
  const std::size_t records = getBigEndian16(data + kRecordCountOffset);
  if (records == 0) return "damaged PalmDOC e-book: it has no records";
  // The entry index one past the last marks where the list ends, and no record may start before
  // it.
  const std::size_t listEnd = recordEntryOffset(records);
  if (listEnd > size)
    return "damaged PalmDOC e-book: the record list runs past the end of the file";

  // Record i spans [offset(i), offset(i + 1)); the last one runs to the end.
  std::vector<std::size_t> offsets(records + 1);
  for (std::size_t i = 0; i < records; ++i) {
    offsets[i] = getBigEndian32(data + recordEntryOffset(i));
    // Together with the sentinel set below, these checks make every span offsets[i + 1] -
    // offsets[i] non-negative and inside the file: offsets 100, 116 and 600 in a 1000-byte file
    // give spans 16, 484 and 400.
    if (offsets[i] < listEnd || offsets[i] > size || (i > 0 && offsets[i] < offsets[i - 1])) {
      return format("damaged PalmDOC e-book: record %lu lies outside the file", i);
    }
  }
  offsets[records] = size;

  if (offsets[1] - offsets[0] < kRecord0Size)
    return "damaged PalmDOC e-book: record 0 is too short";
  const std::uint8_t* r0 = data + offsets[0];
  const unsigned version = getBigEndian16(r0);
  if (version != kVersionPlain && version != kVersionCompressed) {
    return format("not a PalmDOC e-book this program can read: version %lu", version);
  }
  const std::size_t textLength = getBigEndian32(r0 + 4);
  const std::size_t textRecords = getBigEndian16(r0 + 8);
  // records is at least 1 here, so records - 1 cannot wrap; the bound also keeps offsets[i + 1] in
  // the loop below inside the vector, and records past the text records are never read.
  if (textRecords > records - 1) {
    return format("damaged PalmDOC e-book: record 0 names %lu text records, the file holds %lu",
                  textRecords, records - 1);
  }

  std::size_t total = 0;
  std::vector<std::uint8_t> out;
  for (std::size_t i = 1; i <= textRecords; ++i) {
    const std::uint8_t* rec = data + offsets[i];
    const std::size_t len = offsets[i + 1] - offsets[i];
    if (version == kVersionCompressed) {
      // A compressed record must expand to at most kRecordSize bytes in out; a decoding error is
      // returned with the record number in front.
      if (const char* err = decompress(rec, len, out, kRecordSize)) {
        return format("damaged PalmDOC e-book: record %lu: ", i) + err;
      }
      sink(out.data(), out.size());
      total += out.size();
    } else {
      if (len > kRecordSize) {
        return format("damaged PalmDOC e-book: record %lu holds more than %lu bytes", i,
                      kRecordSize);
      }
      sink(rec, len);
      total += len;
    }
  }
  // This check runs only after every text record has already reached the sink.
  if (total != textLength) {
    return format(
        "damaged PalmDOC e-book: record 0 gives a text length of %lu bytes, the records hold %lu",
        textLength, total);
  }
  return {};
}

}  // namespace palmdoc
