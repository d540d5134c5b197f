// Fuzz target for the whole RTF-to-text path: every input is read as a
// document by the RTF reader with the RTF text writer's handlers installed,
// exactly as a conversion runs them. A fatal reader error throws, ending that
// document but not the run. Each input is converted twice, with plain text
// handed to the writer in runs and one token per byte, and the two results
// (text, fatal message with its position) must agree. Inputs of odd length
// are written as plain text (no format codes).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "rtfreader/reader.h"
#include "rtfwriter/writer.h"

namespace {

struct Fatal {
  std::string message;
};

void ThrowFatal(const char* text) { throw Fatal{text}; }
void IgnoreMessage(const char*) {}

// Small charset maps and output map, so that each run spends its time on the
// document rather than on reading map files: the output map has single-byte,
// multi-byte, empty, over-long and literal-backslash entries, and letters q to z have no
// entry (they pass through, and upper-case under \caps).
const char kGeneralMap[] =
    "space 32\nquotedbl 0x22\nperiod .\nA A\nB B\nZ Z\na a\nb b\nc c\nq q\nz z\nzero 0\n"
    "bullet 0x95\nperiodcentered 0xb7\nellipsis 0x85\neacute 0xe9\nsection 0xa7\n"
    "backslash \\\nbraceleft {\nydieresis 255\n";
const char kSymbolMap[] = "alpha a\nbullet 0xb7\nspace 32\n";
const char kOutputMap[] =
    "space \" \"\nperiod .\nA A\nB B\nZ Z\na a\nb b\nc c\nzero 0\n"
    "bullet 0x95\nellipsis ...\neacute 0xe9\nsection 0x00\nbackslash \\\n"
    "alpha \"<alpha>\"\nquotedbl ''\nnothing x\n";

// With one sequence longer than the writer's collection buffers.
const std::string& outputMap() {
  static const std::string map =
      std::string(kOutputMap) + "ydieresis " + std::string(400, 'y') + "\n";
  return map;
}

FILE* OpenDataFile(const char* name, const char* mode) {
  const std::string n = name;
  const char* text = nullptr;
  std::size_t size = 0;
  if (n == "palm-map") {
    text = outputMap().data();
    size = outputMap().size();
  } else if (n.size() > 4 && n.compare(n.size() - 4, 4, "-gen") == 0) {
    text = kGeneralMap;
    size = sizeof kGeneralMap - 1;
  } else if (n.size() > 4 && n.compare(n.size() - 4, 4, "-sym") == 0) {
    text = kSymbolMap;
    size = sizeof kSymbolMap - 1;
  } else {
    return nullptr;
  }
  return fmemopen(const_cast<char*>(text), size, mode);
}

// The text one conversion writes, followed by its fatal message if any.
std::string convert(const uint8_t* data, size_t size, bool textRuns) {
  // fmemopen rejects an empty buffer; feed one NUL instead (dropped as text).
  static char empty[1] = {0};
  FILE* in = size > 0 ? fmemopen(const_cast<uint8_t*>(data), size, "rb") : fmemopen(empty, 1, "rb");
  if (in == nullptr) return {};
  char* buffer = nullptr;
  std::size_t length = 0;
  FILE* out = open_memstream(&buffer, &length);
  if (out == nullptr) {
    std::fclose(in);
    return {};
  }
  FILE* saved = stdin;
  stdin = in;
  std::string fatal;
  try {
    RTFInitReader();
    TextWriterSetOutput(out);
    if (TextWriterInit()) {
      if (!textRuns) RTFSetTextRunHandler(nullptr, nullptr);
      RTFReadDocument();
      TextWriterFinish();
    }
  } catch (const Fatal& f) {
    fatal = "\nFATAL " + f.message;
  }
  TextWriterSetOutput(nullptr);
  stdin = saved;
  std::fclose(in);
  std::fclose(out);
  std::string result(buffer, length);
  std::free(buffer);
  return result + fatal;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RTFSetFatalHandler(ThrowFatal);
  RTFSetMessageHandler(IgnoreMessage);
  RTFSetDataFileOpener(OpenDataFile);
  TextWriterSetPlain(size % 2 == 1);
  const std::string runs = convert(data, size, true);
  const std::string single = convert(data, size, false);
  if (runs != single) __builtin_trap();
  return 0;
}
