// The receiver of the SGML parser's events on the HTML path: it turns start
// tags, end tags and character data into the temporary text file. Internal
// to the html module (the only one that sees OpenSP's headers).
#ifndef TAMSEL_HTML_TEXTAPP_H_
#define TAMSEL_HTML_TEXTAPP_H_

#include <OpenSP/SGMLApplication.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace html_internal {

// The byte sink of the temporary text file. Bytes are gathered in a block
// and written a block at a time; a write error is remembered, not thrown.
//
// In plain mode (books for readers that do not know format codes) no code is
// written: a heading mark or a separator instead asks for a line end in
// front of the next byte, unless that byte is one or the text already stands
// at a line start, so that text the code kept apart stays apart.
class TextOutput {
 public:
  explicit TextOutput(std::FILE* file, bool plain = false) : file_(file), plain_(plain) {}
  TextOutput(const TextOutput&) = delete;
  TextOutput& operator=(const TextOutput&) = delete;
  ~TextOutput() { flush(); }

  bool plain() const { return plain_; }

  void put(unsigned char byte) {
    if (breakPending_) separate(byte);
    if (length_ == kBlock) flush();
    block_[length_++] = static_cast<char>(byte);
  }
  void code(unsigned char codeByte) {
    if (plain_) {
      // Heading mark, lined and plain separator.
      if (codeByte == 0x88 || codeByte == 0x8C || codeByte == 0x8D) breakPending_ = true;
      return;
    }
    put(0x7F);
    put(codeByte);
  }
  // One character as Palm text (one byte for most characters). 0x7F is the
  // format-code escape: as text it would swallow the next byte, so it is
  // never written as text.
  void character(char32_t c) {
    if (c < 0x7F || (c > 0x7F && c <= 0xFF)) {
      put(static_cast<unsigned char>(c));  // Latin-1 keeps its byte
    } else if (c > 0xFF) {
      mapped(c);
    }
  }
  // A run of characters, the plain ones copied straight into the block.
  template <typename C>
  void characters(const C* chars, std::size_t count) {
    if (breakPending_ && count > 0) separate(chars[0] == '\n' ? '\n' : ' ');
    std::size_t i = 0;
    while (i < count) {
      if (length_ == kBlock) flush();
      const std::size_t end = i + std::min(kBlock - length_, count - i);
      while (i < end && chars[i] < 0x7F) block_[length_++] = static_cast<char>(chars[i++]);
      if (i < end) character(chars[i++]);
    }
  }
  // Writes what is gathered; returns false once any write has failed.
  bool flush();

 private:
  static constexpr std::size_t kBlock = 1 << 16;
  void mapped(char32_t c);
  // Ends a pending break before `next` is written: a line end unless `next`
  // is one or the last byte written was one (or nothing was written yet).
  void separate(unsigned char next);

  std::FILE* file_;
  bool plain_;
  bool breakPending_ = false;
  char lastFlushed_ = '\n';  // the last byte handed to the file
  std::size_t length_ = 0;
  bool ok_ = true;
  std::string scratch_;
  char block_[kBlock];
};

class HtmlTextApplication : public SGMLApplication {
 public:
  explicit HtmlTextApplication(TextOutput& output) : output_(output) {}

  void startElement(const StartElementEvent& event) override;
  void endElement(const EndElementEvent& event) override;
  void data(const DataEvent& event) override;
  void sdata(const SdataEvent&) override {}
  void pi(const PiEvent&) override {}
  void externalDataEntityRef(const ExternalDataEntityRefEvent&) override {}
  void nonSgmlChar(const NonSgmlCharEvent&) override {}
  void ignoredChars(const IgnoredCharsEvent&) override {}
  void generalEntity(const GeneralEntityEvent&) override {}

 private:
  void lineEnd();
  void flushStyle();
  void flushColour();
  void popAndRestore();
  void indentStep();
  void applyAlign(const StartElementEvent& event);
  void writeSeparator();
  void writeChars(const Char* chars, std::size_t length);
  void fontAttribute(const CharString& name, const std::u32string& value);
  void anchorAttribute(const CharString& name, const std::u32string& value);

  TextOutput& output_;
  bool inBody_ = false;
  bool suppressSpace_ = true;
  bool inPre_ = false;
  // Open SCRIPT and STYLE elements: their content is program text, not
  // text to read, and is dropped.
  int inScript_ = 0;
};

}  // namespace html_internal

#endif  // TAMSEL_HTML_TEXTAPP_H_
