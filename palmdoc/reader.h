// Reading PalmDOC e-books back: checks a database held in memory and
// decodes its text records, whoever wrote it. Every offset, length and code
// is checked against the data, so a damaged or foreign file is refused
// with a message and never read out of bounds.
#ifndef TAMSEL_PALMDOC_READER_H_
#define TAMSEL_PALMDOC_READER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace palmdoc {

// Receives the text record by record, in order.
using TextSink = std::function<void(const std::uint8_t* bytes, std::size_t size)>;

// Decodes the database `data[0..size)`: type "TEXt", creator "REAd",
// version 1 (plain records) or 2 (compressed). Each text record must decode
// to at most 4096 bytes and together they must hold the text length that
// record 0 gives. Returns an empty string on success, else what is wrong;
// `sink` may have received some records before a failure.
std::string decodeDatabase(const std::uint8_t* data, std::size_t size, const TextSink& sink);

}  // namespace palmdoc

#endif  // TAMSEL_PALMDOC_READER_H_
