// Throughput of the RTF reader: tokenises a generated document of about 12 MB
// (paragraphs of prose with character formatting, groups, hex escapes, a font,
// colour and style table) read through stdin, and reports bytes per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "rtfreader/reader.h"

namespace {

// Resolves the reader's data files under TAMSEL_SOURCE_DIR/data, not the working directory.
FILE* OpenLibraryMap(const char* name, const char* mode) {
  std::string path = std::string(TAMSEL_SOURCE_DIR) + "/data/" + name;
  return std::fopen(path.c_str(), mode);
}

// Seed 12345 makes the document identical on every run. After the header groups, it adds whole
// paragraphs until the size reaches target, so the result can exceed target by up to one paragraph
// plus the closing brace.
std::string MakeDocument(size_t target) {
  static const char* const words[] = {"the",   "reader", "turns", "bytes", "into",  "tokens",
                                      "every", "group",  "keeps", "its",   "state", "palm",
                                      "book",  "quick",  "brown", "fox",   "jumps", "over"};
  std::mt19937 rng(12345);
  std::string doc =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}"
      "{\\f1\\fmodern\\fprq1 Courier New;}{\\f2\\fnil\\fcharset2 Symbol;}}\n"
      "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\n"
      "{\\stylesheet{\\s0 Normal;}{\\s1\\sbasedon0\\snext0\\b\\fs32 heading 1;}}\n"
      "{\\info{\\title Generated}{\\author bench}}\n";
  while (doc.size() < target) {
    doc += "\\pard\\plain\\s0\\li360\\fi-360\\fs24 ";
    // Each paragraph has 3 to 7 sentences, and each sentence has 6 to 15 words.
    int sentences = 3 + static_cast<int>(rng() % 5);
    for (int s = 0; s < sentences; ++s) {
      int n = 6 + static_cast<int>(rng() % 10);
      for (int w = 0; w < n; ++w) {
        // For r in 0..39, values 0 to 3 each (1 in 40) produce a bold group, an italic coloured
        // group, a hex escape and a font-switch group. The other 36 produce a plain word. A word
        // is drawn even when it goes unused, which keeps the random sequence independent of r.
        unsigned r = rng() % 40;
        const char* word = words[rng() % (sizeof words / sizeof words[0])];
        if (r == 0) {
          doc += "{\\b ";
          doc += word;
          doc += "}";
        } else if (r == 1) {
          doc += "{\\i\\cf1 ";
          doc += word;
          doc += "}";
        } else if (r == 2) {
          doc += "caf\\'e9";
        } else if (r == 3) {
          doc += "{\\f2 abg}";
        } else {
          doc += word;
        }
        doc += ' ';
      }
      doc += ". ";
    }
    doc += "\\par\r\n";
  }
  doc += "}";
  return doc;
}

// Writes the generated document once to a mkstemp file, aborting if none can be created. The
// destructor deletes the file when the static instance is destroyed at exit.
struct Document {
  std::string path;
  size_t size = 0;
  Document() {
    std::string doc = MakeDocument(12u << 20);
    char name[] = "/tmp/tokenise_bench_XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) std::abort();
    FILE* f = fdopen(fd, "wb");
    std::fwrite(doc.data(), 1, doc.size(), f);
    std::fclose(f);
    path = name;
    size = doc.size();
  }
  ~Document() { std::remove(path.c_str()); }
};

// The document is built and written on the first call to this function.
const Document& Doc() {
  static Document doc;
  return doc;
}

// A global counter, because class handlers take no arguments. It is reset before each pass.
unsigned long tokens;
void CountToken() { ++tokens; }

void StartDocument() {
  // The reader takes its input from stdin, so every pass reopens the file to start from its first
  // byte. The data-file opener is installed before RTFInitReader.
  if (std::freopen(Doc().path.c_str(), "rb", stdin) == nullptr) std::abort();
  RTFSetDataFileOpener(OpenLibraryMap);
  RTFInitReader();
}

// RTFNextToken alone: scanning, lookup, charset mapping, no dispatch.
void BM_NextToken(benchmark::State& state) {
  for (auto _ : state) {
    StartDocument();
    unsigned long n = 0;
    while (RTFNextToken() != ClassEOF) ++n;
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Doc().size));
}
BENCHMARK(BM_NextToken)->Unit(benchmark::kMillisecond);

// The whole document with a handler on every class, as a converter runs it
// (tables read by the reader's own destination readers).
void BM_ReadDocument(benchmark::State& state) {
  for (auto _ : state) {
    StartDocument();
    // Handlers are installed after StartDocument, for every class from 0 to rtfMaxClass - 1.
    for (int cls = 0; cls < rtfMaxClass; ++cls) RTFSetClassHandler(cls, CountToken);
    tokens = 0;
    RTFReadDocument();
    benchmark::DoNotOptimize(tokens);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Doc().size));
  // Shows the count from the last iteration only.
  state.counters["tokens"] = static_cast<double>(tokens);
}
BENCHMARK(BM_ReadDocument)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
