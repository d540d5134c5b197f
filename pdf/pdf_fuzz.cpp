// libFuzzer harness for the PDF path. Each input is checked twice: the UTF-8
// decoder must give the same characters whether the bytes arrive whole or
// split at any point (the text device hands its text over in pieces), and
// the bytes as a PDF file must convert or be refused without a crash.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "convert/job.h"
#include "pdf/pdf.h"
#include "pdf/utf8.h"

namespace {

struct Scratch {
  std::string dir;
  Scratch() {
    char tmpl[] = "/tmp/pdf_fuzz.XXXXXX";
    if (mkdtemp(tmpl) == nullptr) std::abort();
    dir = tmpl;
    setenv("HOME", dir.c_str(), 1);  // no .xpdfrc of the user's
    if (std::getenv("RTFLIBDIR") == nullptr) setenv("RTFLIBDIR", TAMSEL_DATA_DIR, 1);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Scratch scratch;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  std::u32string whole, split;
  Utf8Decoder a, b;
  a.decode(bytes, whole);
  a.finish(whole);
  const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
  b.decode(bytes.substr(0, cut), split);
  b.decode(bytes.substr(cut), split);
  b.finish(split);
  if (whole != split) std::abort();

  const std::string pdf = scratch.dir + "/in.pdf";
  FILE* f = std::fopen(pdf.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  ConversionJob& job = conversionJob();
  job.inputPath = pdf;
  job.tempTextPath = scratch.dir + "/in.txt";
  convertPdf();
  std::remove(job.tempTextPath.c_str());
  return 0;
}
