// libFuzzer harness for reading books back: arbitrary bytes as a whole
// database, and as one record's code stream. Neither may crash, read out of
// bounds or produce more than the limits allow.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "palmdoc/compress.h"
#include "palmdoc/reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t total = 0;
  palmdoc::decodeDatabase(data, size, [&](const std::uint8_t*, std::size_t n) {
    if (n > palmdoc::kRecordSize) std::abort();
    total += n;
  });

  std::vector<std::uint8_t> out;
  if (palmdoc::decompress(data, size, out) == nullptr && out.size() > palmdoc::kRecordSize) {
    std::abort();
  }
  return 0;
}
