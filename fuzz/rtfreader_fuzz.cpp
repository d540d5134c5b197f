// Fuzz target for the RTF reader: every input is read as a document through
// stdin, with handlers that consume every token the way the text writer does
// (style expansion on \s and \cs, font and colour lookups), small built-in
// charset maps, and a fatal handler that throws so that a fatal error ends the
// document but not the run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "rtfreader/reader.h"

namespace {

struct Fatal {};

void ThrowFatal(const char*) { throw Fatal{}; }
void IgnoreMessage(const char*) {}

// General map: printable ASCII and a few high bytes; symbol map: a few Greek
// letters. Any "<word>-gen" or "<word>-sym" file opens one of them.
const char kGeneralMap[] =
    "# fuzz map\nspace 32\nexclam 0x21\nquotedbl '\"'\nA A\nB 0x42\nZ 90\na a\nz 122\n"
    "zero 0\nnine 9\nbraceleft {\nbraceright }\nbackslash \\\neacute 0xe9\nydieresis 255\n";
const char kSymbolMap[] = "alpha a\nbeta b\nAlpha 0x41\nspace 32\n";

FILE* OpenMap(const char* name, const char* mode) {
  size_t n = std::strlen(name);
  if (n < 4) return nullptr;
  const char* suffix = name + n - 4;
  if (std::strcmp(suffix, "-gen") == 0) {
    return fmemopen(const_cast<char*>(kGeneralMap), sizeof kGeneralMap - 1, mode);
  }
  if (std::strcmp(suffix, "-sym") == 0) {
    return fmemopen(const_cast<char*>(kSymbolMap), sizeof kSymbolMap - 1, mode);
  }
  return nullptr;
}

volatile unsigned sink;

void OnText() { sink = sink + static_cast<unsigned>(tokenMinor) + tokenText[0]; }

void OnControl() {
  if (RTFCheckMajorMinor(MajParAttr, 1) || RTFCheckMajorMinor(MajCharAttr, 32)) {
    const char* name = RTFApplyStyle(tokenParam);
    if (name != nullptr) sink = sink + static_cast<unsigned char>(name[0]);
  } else if (RTFCheckMajorMinor(MajCharAttr, 10)) {
    FontEntry* font = RTFFindFont(tokenParam);
    if (font != nullptr && font->name != nullptr) sink = sink + std::strlen(font->name);
  } else if (RTFCheckMajorMinor(MajCharAttr, 28)) {  // \cf
    ColorEntry* color = RTFFindColor(tokenParam);
    if (color != nullptr) sink = sink + static_cast<unsigned>(color->red);
  } else if (RTFCheckMajorMinor(MajDestination, 56)) {  // \footnote: drop the group
    RTFSkipToGroupEnd();
    RTFDispatchToken();
  }
  sink = sink + static_cast<unsigned>(tokenTextLen);
}

void OnOther() { sink = sink + static_cast<unsigned>(tokenClass); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // fmemopen rejects an empty buffer; feed one NUL instead (dropped as text).
  static char empty[1] = {0};
  FILE* in = size > 0 ? fmemopen(const_cast<uint8_t*>(data), size, "rb") : fmemopen(empty, 1, "rb");
  if (in == nullptr) return 0;
  FILE* saved = stdin;
  stdin = in;
  RTFSetFatalHandler(ThrowFatal);
  RTFSetMessageHandler(IgnoreMessage);
  RTFSetDataFileOpener(OpenMap);
  try {
    RTFInitReader();
    RTFSetClassHandler(ClassText, OnText);
    RTFSetClassHandler(ClassControl, OnControl);
    RTFSetClassHandler(ClassGroup, OnOther);
    RTFSetClassHandler(ClassUnknown, OnOther);
    RTFReadDocument();
  } catch (const Fatal&) {
  }
  stdin = saved;
  std::fclose(in);
  return 0;
}
