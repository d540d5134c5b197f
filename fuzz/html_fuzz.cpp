// libFuzzer harness for the whole HTML conversion: arbitrary bytes as an
// HTML file, parsed by OpenSP with the library directory's catalog and
// turned into temporary text, format codes and all.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "convert/job.h"
#include "html/html.h"

namespace {

struct Paths {
  std::string input, text;
};

const Paths& paths() {
  static const Paths p = [] {
    char dir[] = "/tmp/html_fuzz.XXXXXX";
    if (mkdtemp(dir) == nullptr) std::abort();
    setenv("RTFLIBDIR", TAMSEL_DATA_DIR, 1);
    setenv("SGML_CATALOG_FILES", "", 1);
    setSgmlSearchPath();
    return Paths{std::string(dir) + "/in.html", std::string(dir) + "/out.txt"};
  }();
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Paths& p = paths();
  std::FILE* f = std::fopen(p.input.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  ConversionJob& job = conversionJob();
  job.inputPath = p.input;
  job.tempTextPath = p.text;
  // The formatting state carries over between runs, as it does between the
  // conversions of one program run.
  convertHtml();
  return 0;
}
