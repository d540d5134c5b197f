// Writes SIZE bytes of deterministic English-like prose to standard output,
// the input of the end-to-end benchmark: palmdoc_textgen SIZE [SEED]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/textgen.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: palmdoc_textgen SIZE [SEED]\n");
    return 2;
  }
  std::size_t size = std::strtoull(argv[1], nullptr, 10);
  textgen::Random rng(argc == 3 ? std::strtoull(argv[2], nullptr, 10) : 1);
  // Generate in chunks so memory stays small whatever the size.
  constexpr std::size_t kChunk = 1 << 20;
  std::string chunk;
  while (size > 0) {
    std::size_t n = size < kChunk ? size : kChunk;
    chunk.clear();
    textgen::appendProse(chunk, n, rng);
    if (std::fwrite(chunk.data(), 1, n, stdout) != n) return 1;
    size -= n;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
