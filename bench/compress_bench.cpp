// Speed of the PalmDOC record encoder on full 4096-byte records of English
// prose, of prose with format codes as the converters write it, of random
// bytes, and of one repeated byte.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/textgen.h"
#include "palmdoc/compress.h"

namespace {

// The number of records each benchmark cycles through, each palmdoc::kRecordSize bytes long.
constexpr std::size_t kRecords = 64;

using Record = std::vector<std::uint8_t>;

// Generates one seeded prose stream and cuts it into consecutive slices of one record each, so
// every run compresses the same bytes.
std::vector<Record> proseRecords() {
  textgen::Random rng(1);
  std::string text;
  textgen::appendProse(text, kRecords * palmdoc::kRecordSize, rng);
  std::vector<Record> records;
  for (std::size_t i = 0; i < kRecords; ++i) {
    records.emplace_back(text.begin() + i * palmdoc::kRecordSize,
                         text.begin() + (i + 1) * palmdoc::kRecordSize);
  }
  return records;
}

// Prose as the converters hand it over: two-byte format codes (0x7F and a
// code byte) around some words, and Windows-1252 quotes.
std::vector<Record> formattedRecords() {
  // Each entry is a sequence of two-byte codes. Because r is below 10 when one is chosen, r % 4
  // picks entries 0 and 1 three times in ten and entries 2 and 3 twice.
  static const char* const kCodes[] = {"\x7F\x92\x7F\x94\x7F\x98", "\x7F\x90\x7F\x94\x7F\x98",
                                       "\x7F\x40", "\x7F\x88\x7F\xD9"};
  textgen::Random rng(3);
  std::string prose;
  textgen::appendProse(prose, kRecords * palmdoc::kRecordSize, rng);
  std::string text;
  for (char c : prose) {
    text += c;
    if (c != ' ') continue;
    // Draws once per space: 0–9 (10%) adds a code sequence, 10–12 (3%) adds the single byte, and
    // anything else adds nothing.
    std::uint32_t r = rng.below(100);
    if (r < 10) {
      text += kCodes[r % 4];
    } else if (r < 13) {
      text += '\x93';
    }
  }
  // The insertions make the text longer than kRecords records, so only its front is cut into
  // records and the rest is dropped. A code pair can also be split across two records.
  std::vector<Record> records;
  for (std::size_t i = 0; i < kRecords; ++i) {
    records.emplace_back(text.begin() + i * palmdoc::kRecordSize,
                         text.begin() + (i + 1) * palmdoc::kRecordSize);
  }
  return records;
}

std::vector<Record> randomRecords() {
  textgen::Random rng(2);
  // Seed 2 fills each record with the low byte of every next() value.
  std::vector<Record> records(kRecords, Record(palmdoc::kRecordSize));
  for (auto& r : records) {
    for (auto& b : r) b = static_cast<std::uint8_t>(rng.next());
  }
  return records;
}

// A single record, so compressRecords takes index 0 on every iteration.
std::vector<Record> repeatedRecords() { return {Record(palmdoc::kRecordSize, 'a')}; }

// Reuses one buffer for the whole run and loads the next record into it before each compress,
// cycling through the records modulo their count.
void compressRecords(benchmark::State& state, const std::vector<Record>& records) {
  palmdoc::RecordBuffer buffer;
  std::size_t i = 0;
  std::int64_t codes = 0;
  for (auto _ : state) {
    const Record& r = records[i];
    i = (i + 1) % records.size();
    buffer.assign(r.data(), r.size());
    // Sums compress()'s return values so the ratio counter can relate them to the input bytes. For
    // example, 1000 iterations each returning 2048 give 2048000 / 4096000 = 0.5.
    codes += buffer.compress();
    benchmark::DoNotOptimize(buffer.data());
  }
  // Throughput counts uncompressed input bytes, one full record per iteration.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(palmdoc::kRecordSize));
  state.counters["ratio"] =
      static_cast<double>(codes) / static_cast<double>(state.iterations() * palmdoc::kRecordSize);
}

void BM_CompressProse(benchmark::State& state) {
  // A function-local static builds the records once, on the first call, before the timed loop
  // starts.
  static const auto records = proseRecords();
  compressRecords(state, records);
}
BENCHMARK(BM_CompressProse);

void BM_CompressFormatted(benchmark::State& state) {
  static const auto records = formattedRecords();
  compressRecords(state, records);
}
BENCHMARK(BM_CompressFormatted);

void BM_CompressRandom(benchmark::State& state) {
  static const auto records = randomRecords();
  compressRecords(state, records);
}
BENCHMARK(BM_CompressRandom);

void BM_CompressRepeatedByte(benchmark::State& state) {
  static const auto records = repeatedRecords();
  compressRecords(state, records);
}
BENCHMARK(BM_CompressRepeatedByte);

}  // namespace

BENCHMARK_MAIN();
