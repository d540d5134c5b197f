// Element and character-data handling of the HTML path: a stack of
// formatting states follows the document's elements, and style, colour,
// alignment, indent, separator and anchor codes go into the text between
// the text bytes. Style and colour are written lazily, just before the next
// text; the other codes at once.
#include "html/textapp.h"

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <limits>
#include <string>
#include <string_view>

#include "convert/formatcodes.h"
#include "html/html.h"
#include "rtfwriter/palmtext.h"

namespace html_internal {
namespace {

using Char = SGMLApplication::Char;
using CharString = SGMLApplication::CharString;

// The formatting of one open element. A push copies the enclosing element's record, so a child
// starts from its parent's style, indent, alignment and colour, and its changes vanish when it is
// popped.
struct FormatState {
  uint8_t style = fmt::kPlainStyle;
  bool border = false;
  int indent = 0;
  int firstLine = 0;
  // An ordered list starts at 0 and LI adds one before printing, so the first item is numbered 1.
  int counter = 0;  // list item counter; -1 in a bulleted list
  uint8_t align = fmt::kAlignLeft;
  int red = 0, green = 0, blue = 0;
};

// The formatting states of the open elements. When it is empty, a standing
// base record serves as the current state (and is changed in place).
class FormatStack {
 public:
  // Starts with one default record, so base_ only comes into use after more pops than pushes.
  FormatStack() { stack_.emplace_back(); }

  FormatState& current() { return stack_.empty() ? base_ : stack_.back(); }
  // Copies the top record; on an empty stack the new record is a default one, not a copy of base_.
  void push() {
    if (stack_.empty()) {
      stack_.emplace_back();
    } else {
      stack_.push_back(stack_.back());
    }
  }
  // Returns the record it removed so the caller can compare it with the new current state. On an
  // empty stack nothing is removed and base_ itself is returned.
  FormatState pop() {
    if (stack_.empty()) return base_;
    FormatState top = stack_.back();
    stack_.pop_back();
    return top;
  }
  // Back to the state of a fresh stack: one default record and a default base_.
  void reset() {
    stack_.clear();
    stack_.emplace_back();
    base_ = FormatState();
  }

 private:
  std::deque<FormatState> stack_;
  FormatState base_;
};

// Program-wide: the formatting state carries from one conversion to the next.
struct SharedFormat {
  FormatStack stack;
  // True at start so that the first text written carries a style code.
  bool stylePending = true;
  bool colourPending = false;
};
SharedFormat sharedFormat;
SharedFormat& shared() { return sharedFormat; }

// Exact, case-sensitive match of a parser name against ASCII text; a character above 0xFF never
// matches.
bool nameIs(const CharString& s, std::string_view name) {
  if (s.len != name.size()) return false;
  for (std::size_t i = 0; i < s.len; ++i) {
    if (s.ptr[i] != static_cast<unsigned char>(name[i])) return false;
  }
  return true;
}

// True when `s` equals any of the listed names.
template <std::size_t N>
bool nameIn(const CharString& s, const std::string_view (&names)[N]) {
  for (std::string_view n : names) {
    if (nameIs(s, n)) return true;
  }
  return false;
}

// Same exact, case-sensitive comparison for an attribute value, so "center" does not match
// "CENTER".
bool valueIs(const std::u32string& v, std::string_view text) {
  if (v.size() != text.size()) return false;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] != static_cast<unsigned char>(text[i])) return false;
  }
  return true;
}

// An attribute's value: the token text, or the character data of all its
// chunks (a value with character references arrives in several chunks).
std::u32string attributeValue(const SGMLApplication::Attribute& a) {
  // Any other attribute type (implied, invalid and the like) yields an empty value.
  std::u32string v;
  if (a.type == SGMLApplication::Attribute::tokenized) {
    v.assign(a.tokens.ptr, a.tokens.ptr + a.tokens.len);
  } else if (a.type == SGMLApplication::Attribute::cdata) {
    for (std::size_t i = 0; i < a.nCdataChunks; ++i) {
      const auto& chunk = a.cdataChunks[i];
      // A non-SGML character chunk adds its single character; every other chunk adds its data.
      if (!chunk.isSdata && chunk.isNonSgml) {
        v.push_back(chunk.nonSgmlChar);
      } else {
        v.append(chunk.data.ptr, chunk.data.ptr + chunk.data.len);
      }
    }
  }
  return v;
}

// Given by the document itself, not implied or defaulted by the DTD.
bool specifiedByDocument(const SGMLApplication::Attribute& a) {
  // Lets FONT, A and TABLE ignore values the DTD supplies.
  return a.type != SGMLApplication::Attribute::implied &&
         a.type != SGMLApplication::Attribute::invalid &&
         a.defaulted == SGMLApplication::Attribute::specified;
}

// Components are 0 to 3: "navy" is 0,0,1 and "white" is 3,3,3.
struct NamedColour {
  std::string_view name;
  int red, green, blue;
};
// The sixteen HTML colour names, 2 bits per component.
constexpr NamedColour kColourNames[] = {
    {"aqua", 0, 3, 3},   {"black", 0, 0, 0}, {"blue", 0, 0, 3},   {"fuchsia", 3, 0, 3},
    {"gray", 1, 1, 1},   {"green", 0, 2, 0}, {"lime", 0, 3, 0},   {"maroon", 2, 0, 0},
    {"navy", 0, 0, 1},   {"olive", 0, 1, 0}, {"purple", 2, 0, 2}, {"red", 3, 0, 0},
    {"silver", 2, 2, 2}, {"teal", 0, 2, 2},  {"white", 3, 3, 3},  {"yellow", 3, 3, 0},
};

// Element names as the parser reports them, matched exactly by nameIn.
constexpr std::string_view kBoldNames[] = {"B", "STRONG"};
constexpr std::string_view kItalicNames[] = {"I", "EM", "CITE", "VAR"};
constexpr std::string_view kFixedNames[] = {"TT", "CODE", "KBD", "SAMP"};
constexpr std::string_view kLargeHeadings[] = {"H1", "H2"};
constexpr std::string_view kNormalHeadings[] = {"H3", "H4"};
constexpr std::string_view kHeadings[] = {"H1", "H2", "H3", "H4", "H5", "H6"};
constexpr std::string_view kCellNames[] = {"TH", "TD", "TR"};

// Each step adds 2 and the sum is clamped at 15, so successive levels are 2, 4, ..., 14, 15.
constexpr int kIndentStep = 2;
constexpr int kMaxIndent = 15;
// A negative first-line indent hangs the bullet or number left of the item text.
constexpr int kListFirstLine = -2;

// Only the state changes here; the style code itself waits until flushStyle runs before the next
// text.
void setStyleBit(uint8_t bit, bool on) {
  FormatState& s = shared().stack.current();
  s.style = static_cast<uint8_t>(on ? (s.style | bit) : (s.style & ~bit));
  shared().stylePending = true;
}

bool isWhiteSpace(Char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

// Characters above 0xFF are translated into Palm bytes. A 0x7F in the translation becomes '?',
// since that byte opens a format code.
void TextOutput::mapped(char32_t c) {
  scratch_.clear();
  appendPalmText(c, scratch_);
  for (char b : scratch_) put(b == '\x7F' ? '?' : static_cast<unsigned char>(b));
}

// The last byte is taken from the block, or, when the block is empty, from the last flush.
// lastFlushed_ starts as '\n', so an empty file counts as a line start.
void TextOutput::separate(unsigned char next) {
  breakPending_ = false;
  const char last = length_ > 0 ? block_[length_ - 1] : lastFlushed_;
  if (next != '\n' && last != '\n') put('\n');
}

// Keeps the block's last byte for separate before emptying it. A null file or a short write clears
// ok_ for good, and the block is dropped either way.
bool TextOutput::flush() {
  if (length_ > 0) {
    lastFlushed_ = block_[length_ - 1];
    if (file_ == nullptr || std::fwrite(block_, 1, length_, file_) != length_) ok_ = false;
    length_ = 0;
  }
  return ok_;
}

void HtmlTextApplication::lineEnd() { output_.put('\n'); }

// Writes the whole style byte of the current state, so one code replaces every earlier style bit.
void HtmlTextApplication::flushStyle() {
  if (shared().stylePending) {
    output_.code(shared().stack.current().style);
    shared().stylePending = false;
  }
}

// A colour is always written as its three component codes.
void HtmlTextApplication::flushColour() {
  if (shared().colourPending) {
    const FormatState& s = shared().stack.current();
    output_.code(fmt::redCode(s.red));
    output_.code(fmt::greenCode(s.green));
    output_.code(fmt::blueCode(s.blue));
    shared().colourPending = false;
  }
}

// Compares the popped record with the one now current. Only changed fields get new codes: indent,
// first line and alignment at once, while style and colour are marked pending and then flushed
// right away.
void HtmlTextApplication::popAndRestore() {
  FormatStack& stack = shared().stack;
  const FormatState old = stack.pop();
  const FormatState& now = stack.current();
  if (old.style != now.style) shared().stylePending = true;
  if (old.red != now.red || old.green != now.green || old.blue != now.blue) {
    shared().colourPending = true;
  }
  if (old.indent != now.indent) output_.code(fmt::leftIndentCode(now.indent));
  if (old.firstLine != now.firstLine) output_.code(fmt::firstIndentCode(now.firstLine));
  if (old.align != now.align) output_.code(fmt::alignCode(now.align));
  flushStyle();
  flushColour();
}

// At 14 the step gives 16, clamped to 15; once at 15, no code is written.
void HtmlTextApplication::indentStep() {
  FormatState& s = shared().stack.current();
  if (s.indent < kMaxIndent) {
    s.indent += kIndentStep;
    if (s.indent > kMaxIndent) s.indent = kMaxIndent;
    output_.code(fmt::leftIndentCode(s.indent));
  }
}

// Every attribute named ALIGN counts as found, even one whose value is none of the three, and then
// the alignment stays as it was. With no ALIGN attribute the alignment falls back to left.
void HtmlTextApplication::applyAlign(const StartElementEvent& event) {
  FormatState& s = shared().stack.current();
  bool found = false;
  for (std::size_t i = 0; i < event.nAttributes; ++i) {
    const Attribute& a = event.attributes[i];
    if (!nameIs(a.name, "ALIGN")) continue;
    found = true;
    const std::u32string v = attributeValue(a);
    int align = -1;
    if (valueIs(v, "CENTER")) {
      align = fmt::kAlignCenter;
    } else if (valueIs(v, "RIGHT")) {
      align = fmt::kAlignRight;
    } else if (valueIs(v, "LEFT")) {
      align = fmt::kAlignLeft;
    }
    if (align >= 0 && align != s.align) {
      s.align = static_cast<uint8_t>(align);
      output_.code(fmt::alignCode(align));
    }
  }
  if (!found && s.align != fmt::kAlignLeft) {
    s.align = fmt::kAlignLeft;
    output_.code(fmt::alignCode(fmt::kAlignLeft));
  }
}

void HtmlTextApplication::writeSeparator() {
  output_.code(shared().stack.current().border ? fmt::kLinedSeparator : fmt::kPlainSeparator);
}

void HtmlTextApplication::writeChars(const Char* chars, std::size_t length) {
  output_.characters(chars, length);
}

// Handles one FONT attribute on the record that FONT pushed, so each change ends with </FONT>.
void HtmlTextApplication::fontAttribute(const CharString& name, const std::u32string& value) {
  FormatState& s = shared().stack.current();
  if (nameIs(name, "FACE")) {
    // Courier, or any leading part of the name, selects the fixed-width font.
    constexpr std::string_view kCourier = "Courier";
    // "Cour" selects the fixed font; "Courier New" (longer) and "courier" (other case) do not.
    const bool courier =
        value.size() <= kCourier.size() && valueIs(value, kCourier.substr(0, value.size()));
    if (courier != ((s.style & fmt::kFixed) != 0)) setStyleBit(fmt::kFixed, courier);
  } else if (nameIs(name, "COLOR")) {
    if (!value.empty() && value[0] == '#') {
      // The top two bits of each 8-bit component of #RRGGBB.
      char digits[33];
      std::size_t n = 0;
      for (std::size_t i = 1; i < value.size() && n < 32; ++i) {
        digits[n++] = value[i] < 0x80 ? static_cast<char>(value[i]) : '?';
      }
      digits[n] = '\0';
      char* end = nullptr;
      const unsigned long v = std::strtoul(digits, &end, 16);
      if (end == digits) return;  // no hexadecimal digit: the colour stays
      // The shifts read the value as six hex digits. #FF8000 gives 0xFF8000: red is (v>>22)&3 = 3,
      // green (v>>14)&3 = 2 and blue (v>>6)&3 = 0.
      s.red = static_cast<int>((v >> 22) & 3);
      s.green = static_cast<int>((v >> 14) & 3);
      s.blue = static_cast<int>((v >> 6) & 3);
      shared().colourPending = true;
      return;
    }
    // A colour name must match exactly in lower case; an unknown name leaves the colour unchanged.
    for (const NamedColour& c : kColourNames) {
      if (valueIs(value, c.name)) {
        s.red = c.red;
        s.green = c.green;
        s.blue = c.blue;
        shared().colourPending = true;
        return;
      }
    }
  } else if (nameIs(name, "SIZE")) {
    // Values outside "1" to "7", such as "+1", leave size at 0 and the style unchanged.
    uint8_t size = 0;
    if (valueIs(value, "1") || valueIs(value, "2")) {
      size = fmt::kSizeSmall;
    } else if (valueIs(value, "3") || valueIs(value, "4")) {
      size = fmt::kSizeNormal;
    } else if (valueIs(value, "5") || valueIs(value, "6") || valueIs(value, "7")) {
      size = fmt::kSizeLarge;
    }
    if (size != 0 && (s.style & fmt::kSizeMask) != size) {
      s.style = static_cast<uint8_t>((s.style & ~fmt::kSizeMask) | size);
      shared().stylePending = true;
    }
  }
}

void HtmlTextApplication::anchorAttribute(const CharString& name, const std::u32string& value) {
  if (nameIs(name, "NAME")) {
    // A link target's name is never shown; plain books leave it out.
    if (output_.plain()) return;
    output_.code(fmt::kAnchorOpen);
    for (char32_t c : value) output_.character(c);
    output_.code(fmt::kAnchorClose);
  } else if (nameIs(name, "HREF")) {
    // The link bit and blue (0,0,3) go on the record that A pushed, so </A> brings back the
    // enclosing style and colour.
    FormatState& s = shared().stack.current();
    s.style = static_cast<uint8_t>(s.style | fmt::kLink);
    shared().stylePending = true;
    s.red = 0;
    s.green = 0;
    s.blue = 3;
    shared().colourPending = true;
  }
}

void HtmlTextApplication::startElement(const StartElementEvent& event) {
  const CharString& gi = event.gi;
  FormatStack& stack = shared().stack;

  // Data outside BODY is dropped by data(), so the head's TITLE text never reaches the output.
  if (nameIs(gi, "BODY")) {
    inBody_ = true;
  } else if (nameIn(gi, kBoldNames)) {
    setStyleBit(fmt::kBold, true);
  } else if (nameIn(gi, kItalicNames)) {
    setStyleBit(fmt::kItalic, true);
  } else if (nameIs(gi, "U")) {
    setStyleBit(fmt::kUnderline, true);
  } else if (nameIn(gi, kFixedNames)) {
    setStyleBit(fmt::kFixed, true);
  } else if (nameIn(gi, kHeadings)) {
    // The enclosing state's pending codes go out before the line end, ahead of the heading's own
    // style.
    flushStyle();
    flushColour();
    lineEnd();
    suppressSpace_ = true;
    stack.push();
    // H1 and H2 are large, H3 and H4 normal, H5 and H6 small; each is also bold.
    const uint8_t size = nameIn(gi, kLargeHeadings)    ? fmt::kSizeLarge
                         : nameIn(gi, kNormalHeadings) ? fmt::kSizeNormal
                                                       : fmt::kSizeSmall;
    FormatState& s = stack.current();
    s.style = static_cast<uint8_t>((s.style & ~fmt::kSizeMask) | size | fmt::kBold);
    shared().stylePending = true;
    applyAlign(event);
    output_.code(fmt::kHeading);
  } else if (nameIs(gi, "ADDRESS")) {
    stack.push();
    setStyleBit(fmt::kItalic, true);
  } else if (nameIs(gi, "CENTER")) {
    stack.push();
    stack.current().align = fmt::kAlignCenter;
    output_.code(fmt::alignCode(fmt::kAlignCenter));
  } else if (nameIs(gi, "DIV")) {
    flushStyle();
    flushColour();
    lineEnd();
    suppressSpace_ = true;
    stack.push();
    applyAlign(event);
  } else if (nameIs(gi, "FONT") || nameIs(gi, "A")) {
    const bool font = nameIs(gi, "FONT");
    stack.push();
    for (std::size_t i = 0; i < event.nAttributes; ++i) {
      const Attribute& a = event.attributes[i];
      if (!specifiedByDocument(a)) continue;
      if (font) {
        fontAttribute(a.name, attributeValue(a));
      } else {
        anchorAttribute(a.name, attributeValue(a));
      }
    }
  } else if (nameIs(gi, "BLOCKQUOTE") || nameIs(gi, "BQ")) {
    lineEnd();
    suppressSpace_ = true;
    stack.push();
    indentStep();
  } else if (nameIs(gi, "UL") || nameIs(gi, "OL")) {
    stack.push();
    FormatState& s = stack.current();
    // The first-line code is only written when it changes, so nested lists send it once.
    if (s.firstLine != kListFirstLine) {
      s.firstLine = kListFirstLine;
      output_.code(fmt::firstIndentCode(kListFirstLine));
    }
    indentStep();
    // The counter is set on the list's own record. LI pushes nothing, so it counts on that same
    // record from item to item.
    stack.current().counter = nameIs(gi, "UL") ? -1 : 0;
  } else if (nameIs(gi, "DL")) {
    // The second record stands in for the first item, so the first DT or DD pops it and leaves the
    // list's record in place. </DL> pops both.
    stack.push();  // the list
    stack.push();  // its current item
  } else if (nameIs(gi, "DT") || nameIs(gi, "DD")) {
    popAndRestore();  // ends the previous item
    lineEnd();
    stack.push();
    FormatState& s = stack.current();
    if (s.firstLine != 0) {
      s.firstLine = 0;
      output_.code(fmt::firstIndentCode(0));
    }
    if (nameIs(gi, "DD")) indentStep();
    suppressSpace_ = true;
  } else if (nameIs(gi, "LI")) {
    lineEnd();
    FormatState& s = stack.current();
    if (s.counter == -1) {
      // 0x95 is the bullet byte. A numbered item prints, for example, "3." and then a tab.
      output_.put(0x95);  // bullet
    } else {
      // Capped so that counting never overflows int.
      if (s.counter < std::numeric_limits<int>::max()) ++s.counter;
      for (char c : std::to_string(s.counter)) output_.put(static_cast<unsigned char>(c));
      output_.put('.');
    }
    output_.put('\t');
    suppressSpace_ = true;
  } else if (nameIs(gi, "PRE")) {
    inPre_ = true;
  } else if (nameIs(gi, "P")) {
    lineEnd();
    suppressSpace_ = true;
    applyAlign(event);
  } else if (nameIs(gi, "BR")) {
    lineEnd();
    suppressSpace_ = true;
  } else if (nameIs(gi, "TABLE")) {
    stack.push();
    FormatState& s = stack.current();
    // Bordered unless the document itself gives BORDER="0". The table opens with two separators
    // and closes with one at </TABLE>.
    s.border = true;
    for (std::size_t i = 0; i < event.nAttributes; ++i) {
      const Attribute& a = event.attributes[i];
      if (specifiedByDocument(a) && nameIs(a.name, "BORDER") && valueIs(attributeValue(a), "0")) {
        s.border = false;
      }
    }
    writeSeparator();
    writeSeparator();
  } else if (nameIn(gi, kCellNames)) {
    // Each row and cell starts plain, unindented and left-aligned. TR writes two separators, TH
    // and TD one, and TH is bold.
    stack.push();
    FormatState& s = stack.current();
    if (s.style != fmt::kPlainStyle) {
      s.style = fmt::kPlainStyle;
      shared().stylePending = true;
    }
    if (s.indent != 0) {
      s.indent = 0;
      output_.code(fmt::leftIndentCode(0));
    }
    if (s.firstLine != 0) {
      s.firstLine = 0;
      output_.code(fmt::firstIndentCode(0));
    }
    if (s.align != fmt::kAlignLeft) {
      s.align = fmt::kAlignLeft;
      output_.code(fmt::alignCode(fmt::kAlignLeft));
    }
    writeSeparator();
    if (nameIs(gi, "TR")) {
      writeSeparator();
      return;
    }
    if (nameIs(gi, "TH")) s.style = static_cast<uint8_t>(s.style | fmt::kBold);
    shared().stylePending = true;
  } else if (nameIs(gi, "SCRIPT") || nameIs(gi, "STYLE")) {
    // A count rather than a flag, so nested SCRIPT and STYLE elements are all closed before text
    // shows again.
    ++inScript_;
  } else if (nameIs(gi, "HR")) {
    flushStyle();
    flushColour();
    // A horizontal rule is always lined, whatever the table border says.
    output_.code(fmt::kLinedSeparator);
  }
}

void HtmlTextApplication::endElement(const EndElementEvent& event) {
  const CharString& gi = event.gi;
  if (nameIs(gi, "BODY")) {
    inBody_ = false;
  } else if (nameIs(gi, "P")) {
    FormatState& s = shared().stack.current();
    if (s.align != fmt::kAlignLeft) {
      s.align = fmt::kAlignLeft;
      output_.code(fmt::alignCode(fmt::kAlignLeft));
    }
  } else if (nameIn(gi, kBoldNames)) {
    setStyleBit(fmt::kBold, false);
  } else if (nameIn(gi, kItalicNames)) {
    setStyleBit(fmt::kItalic, false);
  } else if (nameIs(gi, "U")) {
    setStyleBit(fmt::kUnderline, false);
  } else if (nameIn(gi, kFixedNames)) {
    setStyleBit(fmt::kFixed, false);
  } else if (nameIs(gi, "ADDRESS") || nameIs(gi, "CENTER")) {
    popAndRestore();
  } else if (nameIn(gi, kHeadings)) {
    popAndRestore();
    // popAndRestore has already flushed, so the style code is pending again and repeats after the
    // line end before the next text.
    shared().stylePending = true;
    lineEnd();
    suppressSpace_ = true;
  } else if (nameIs(gi, "DIV") || nameIs(gi, "BLOCKQUOTE") || nameIs(gi, "BQ")) {
    popAndRestore();
    lineEnd();
    suppressSpace_ = true;
  } else if (nameIs(gi, "FONT") || nameIs(gi, "A") || nameIs(gi, "UL") || nameIs(gi, "OL")) {
    popAndRestore();
  } else if (nameIs(gi, "DL")) {
    popAndRestore();
    popAndRestore();
    lineEnd();
    suppressSpace_ = true;
  } else if (nameIs(gi, "PRE")) {
    inPre_ = false;
    // After preformatted text the next single space is written, not collapsed.
    suppressSpace_ = false;
  } else if (nameIs(gi, "TABLE")) {
    writeSeparator();
    popAndRestore();
  } else if (nameIn(gi, kCellNames)) {
    popAndRestore();
  } else if (nameIs(gi, "SCRIPT") || nameIs(gi, "STYLE")) {
    if (inScript_ > 0) --inScript_;
  }
}

void HtmlTextApplication::data(const DataEvent& event) {
  const Char* chars = event.data.ptr;
  const std::size_t length = event.data.len;
  // SCRIPT and STYLE content is dropped first, even inside PRE.
  if (inScript_ > 0) return;
  if (inPre_) {
    // In PRE a lone CR or LF becomes a line end; any other data, whitespace included, is written
    // as it stands.
    if (length == 1 && (chars[0] == '\r' || chars[0] == '\n')) {
      lineEnd();
      return;
    }
    flushStyle();
    flushColour();
    writeChars(chars, length);
    return;
  }
  if (!inBody_) return;
  // Only single-character whitespace collapses: the first one after text becomes a space, and the
  // ones after it are dropped. suppressSpace_ starts true, so whitespace at the start is dropped.
  // A longer run is written as it is.
  if (length == 1 && isWhiteSpace(chars[0])) {
    if (suppressSpace_) return;
    flushStyle();
    flushColour();
    suppressSpace_ = true;
    output_.put(' ');
    return;
  }
  flushStyle();
  flushColour();
  suppressSpace_ = false;
  writeChars(chars, length);
}

}  // namespace html_internal

// Puts the program-wide formatting back to its starting state so that the next conversion does not
// inherit the last one's.
void resetHtmlFormatState() {
  html_internal::shared().stack.reset();
  html_internal::shared().stylePending = true;
  html_internal::shared().colourPending = false;
}
