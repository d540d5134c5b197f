// Destination readers: the font table, colour table and stylesheet are read by
// the reader itself into lists that handlers query by number; the information
// group, pictures and objects are dropped whole; styles are replayed as tokens.
// Each reader consumes its group up to the closing brace and then dispatches
// that brace, so the group handler sees the end of every group it saw begin.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "rtfreader/reader.h"
#include "rtfreader/reader_internal.h"

namespace {

FontEntry* fontList = nullptr;
ColorEntry* colorList = nullptr;
StyleEntry* styleList = nullptr;

// Nested style expansions allowed at once. A based-on chain longer than this
// would otherwise recurse (expansion -> dispatch -> handler -> expansion) until
// the stack runs out.
constexpr int kMaxStyleExpansionDepth = 256;
int styleExpansionDepth = 0;

// Collects name bytes into a fixed buffer; bytes past its end are dropped.
struct NameBuffer {
  char bytes[rtfBufSiz];
  int len = 0;
  void Add(int c) {
    if (len < rtfBufSiz - 1) bytes[len++] = static_cast<char>(c & 0xff);
  }
  const char* Str() {
    bytes[len] = '\0';
    return bytes;
  }
};

inline bool AtSemicolon() { return RTFCheckClassMajor(ClassText, ';'); }

// A copy of s (up to its first NUL) in a new malloc'd block, or nullptr.
char* CopyString(const char* s) {
  size_t n = std::strlen(s) + 1;
  char* copy = static_cast<char*>(std::malloc(n));
  if (copy != nullptr) std::memcpy(copy, s, n);
  return copy;
}

void UnknownToken(const char* reader) {
  RTFMessage("%s: unknown token \"%s\"\n", reader, tokenText);
}

void ReadFontControl(FontEntry* font, const char* fn) {
  switch (tokenMajor) {
    case MajFontFamily:
      font->family = tokenMinor;
      break;
    case MajCharAttr:
      if (tokenMinor == 10) font->number = tokenParam;  // \f
      break;
    case MajFontAttr:
      switch (tokenMinor) {
        case 0:  // \fcharset
          font->charset = tokenParam;
          break;
        case 1:  // \fprq
          font->pitch = tokenParam;
          break;
        case 2:  // \cpg
          font->codePage = tokenParam;
          break;
        case 3:  // \ftnil
        case 4:  // \fttruetype
          font->type = tokenParam;
          break;
        default:
          break;
      }
      break;
    default:
      UnknownToken(fn);
      break;
  }
}

// Reads one font entry's words and name, starting with the current token,
// up to the ";" that ends it (left current) or end of input.
void ReadFontEntry(FontEntry* font, const char* fn) {
  while (tokenClass != ClassEOF && !AtSemicolon()) {
    if (tokenClass == ClassControl) {
      ReadFontControl(font, fn);
    } else if (RTFCheckClassMajor(ClassGroup, GroupBegin)) {
      RTFSkipToGroupEnd();  // alternate names, font descriptions
    } else if (tokenClass == ClassText) {
      // The name runs up to ";": every token adds the low byte of its major,
      // so a brace (major 0) ends the name as a string.
      NameBuffer name;
      while (tokenClass != ClassEOF && !AtSemicolon()) {
        name.Add(tokenMajor);
        RTFNextToken();
      }
      char* copy = CopyString(name.Str());
      if (copy == nullptr) RTFFatal("%s: cannot allocate font name", fn);
      std::free(font->name);
      font->name = copy;
      break;
    } else {
      UnknownToken(fn);
    }
    RTFNextToken();
  }
}

void FreeStyle(StyleEntry* style) {
  StyleElement* e = style->elements;
  while (e != nullptr) {
    StyleElement* next = e->next;
    std::free(e->text);
    std::free(e);
    e = next;
  }
  std::free(style->name);
  std::free(style);
}

}  // namespace

void RTFFreeTables() {
  while (fontList != nullptr) {
    FontEntry* next = fontList->next;
    std::free(fontList->name);
    std::free(fontList->altName);
    std::free(fontList);
    fontList = next;
  }
  while (colorList != nullptr) {
    ColorEntry* next = colorList->next;
    std::free(colorList);
    colorList = next;
  }
  while (styleList != nullptr) {
    StyleEntry* next = styleList->next;
    FreeStyle(styleList);
    styleList = next;
  }
  styleExpansionDepth = 0;
}

void SkipDestination() {
  RTFSkipToGroupEnd();
  RTFDispatchToken();
}

void ReadFontTbl() {
  static const char fn[] = "ReadFontTbl";
  enum { Undetermined, Flat, Braced } form = Undetermined;
  FontEntry* created = nullptr;

  for (;;) {
    RTFNextToken();
    if (RTFCheckClassMajor(ClassGroup, GroupEnd)) break;
    // End of input ends a flat table; in a braced table it is the missing
    // brace reported below.
    if (tokenClass == ClassEOF && form == Flat) break;
    if (form == Undetermined) {
      if (RTFCheckClassMajorMinor(ClassControl, MajCharAttr, 10)) {
        form = Flat;
      } else if (RTFCheckClassMajor(ClassGroup, GroupBegin)) {
        form = Braced;
      } else {
        RTFFatal("%s: Cannot determine format", fn);
      }
    }
    if (form == Braced) {
      if (!RTFCheckClassMajor(ClassGroup, GroupBegin)) RTFFatal("%s: missing \"{\"", fn);
      RTFNextToken();
    }

    FontEntry* font = static_cast<FontEntry*>(std::malloc(sizeof(FontEntry)));
    if (font == nullptr) RTFFatal("%s: cannot allocate font entry", fn);
    *font = FontEntry{nullptr, nullptr, -1, 0, 0, 0, 0, 0, fontList};
    fontList = font;
    created = font;

    ReadFontEntry(font, fn);

    if (form == Braced) {
      RTFNextToken();
      if (!RTFCheckClassMajor(ClassGroup, GroupEnd)) RTFFatal("%s: missing \"}\"", fn);
    }
  }
  if (created != nullptr && created->number == -1) RTFFatal("%s: missing font number", fn);
  RTFDispatchToken();
}

void ReadColorTbl() {
  static const char fn[] = "ReadColorTbl";
  int count = 0;
  for (;;) {
    RTFNextToken();
    if (RTFCheckClassMajor(ClassGroup, GroupEnd)) break;
    ColorEntry* color = static_cast<ColorEntry*>(std::malloc(sizeof(ColorEntry)));
    if (color == nullptr) RTFFatal("%s: cannot allocate color entry", fn);
    *color = ColorEntry{count, -1, -1, -1, colorList};
    colorList = color;
    if (count < INT32_MAX) ++count;
    while (RTFCheckClassMajor(ClassControl, MajColorName)) {
      switch (tokenMinor) {
        case 0:
          color->red = tokenParam;
          break;
        case 1:
          color->green = tokenParam;
          break;
        case 2:
          color->blue = tokenParam;
          break;
        default:
          break;
      }
      RTFNextToken();
    }
    if (!AtSemicolon()) RTFFatal("%s: malformed entry", fn);
  }
  RTFDispatchToken();
}

namespace {

void AddStyleElement(StyleEntry* style, StyleElement** tail, const char* fn) {
  StyleElement* e = static_cast<StyleElement*>(std::malloc(sizeof(StyleElement)));
  if (e == nullptr) RTFFatal("%s: cannot allocate style element", fn);
  *e = StyleElement{tokenClass, tokenMajor, tokenMinor, tokenParam, nullptr, nullptr, 0};
  // Link it first so that nothing leaks if the text copy fails.
  if (*tail == nullptr) {
    style->elements = e;
  } else {
    (*tail)->next = e;
  }
  *tail = e;
  e->text = CopyString(tokenText);
  if (e->text == nullptr) RTFFatal("%s: cannot allocate style element text", fn);
  e->textLength = static_cast<int>(std::strlen(e->text));
}

void ReadStyleControl(StyleEntry* style, StyleElement** tail, const char* fn) {
  if (RTFCheckMajorMinor(MajSpecialChar, 52)) return;  // \*
  if (RTFCheckMajorMinor(MajParAttr, 1)) {             // \s
    style->number = tokenParam;
    style->kind = StyleParagraph;
  } else if (RTFCheckMajorMinor(MajCharAttr, 32)) {  // \cs
    style->number = tokenParam;
    style->kind = StyleCharacter;
  } else if (RTFCheckMajorMinor(MajSectAttr, 4)) {  // \ds
    style->number = tokenParam;
    style->kind = StyleSection;
  } else if (RTFCheckMajorMinor(MajStyleAttr, 1)) {  // \sbasedon
    style->basedOn = tokenParam;
  } else if (RTFCheckMajorMinor(MajStyleAttr, 0)) {  // \additive
    style->additive = 1;
  } else if (RTFCheckMajorMinor(MajStyleAttr, 2)) {  // \snext
    style->nextPar = tokenParam;
  } else if (RTFCheckMajorMinor(MajStyleAttr, 3)) {  // \sautoupd
    return;
  } else {
    AddStyleElement(style, tail, fn);
  }
}

}  // namespace

void ReadStyleSheet() {
  static const char fn[] = "ReadStyleSheet";
  for (;;) {
    RTFNextToken();
    if (RTFCheckClassMajor(ClassGroup, GroupEnd)) break;
    StyleEntry* style = static_cast<StyleEntry*>(std::malloc(sizeof(StyleEntry)));
    if (style == nullptr) RTFFatal("%s: cannot allocate stylesheet entry", fn);
    *style = StyleEntry{nullptr, StyleParagraph, 0, -1, StyleNone, -1, nullptr, 0, styleList};
    styleList = style;
    StyleElement* tail = nullptr;

    if (!RTFCheckClassMajor(ClassGroup, GroupBegin)) RTFFatal("%s: missing \"{\"", fn);
    for (;;) {
      RTFNextToken();
      if (tokenClass == ClassEOF || AtSemicolon()) break;
      if (tokenClass == ClassControl) {
        ReadStyleControl(style, &tail, fn);
      } else if (RTFCheckClassMajor(ClassGroup, GroupBegin)) {
        RTFSkipToGroupEnd();
      } else if (tokenClass == ClassText) {
        // The name runs over text tokens; a ";" is pushed back to end the
        // entry, any other token that ends the name is dropped.
        NameBuffer name;
        while (tokenClass == ClassText) {
          if (tokenMajor == ';') {
            RTFPushBackToken();
            break;
          }
          name.Add(tokenMajor);
          RTFNextToken();
        }
        char* copy = CopyString(name.Str());
        if (copy == nullptr) RTFFatal("%s: cannot allocate style name", fn);
        std::free(style->name);
        style->name = copy;
      } else {
        UnknownToken(fn);
      }
    }

    RTFNextToken();
    if (!RTFCheckClassMajor(ClassGroup, GroupEnd)) RTFFatal("%s: missing \"}\"", fn);
    if (style->name == nullptr) RTFFatal("%s: missing style name", fn);
    if (style->number == -1) {
      if (std::strncmp(style->name, "Normal", 6) != 0 &&
          std::strncmp(style->name, "Standard", 8) != 0) {
        RTFFatal("%s: missing style number", fn);
      }
      style->number = 0;
    }
    if (style->nextPar == -1) style->nextPar = style->number;
  }
  RTFDispatchToken();
}

FontEntry* RTFFindFont(int number) {
  if (number == -1) return fontList;
  for (FontEntry* f = fontList; f != nullptr; f = f->next) {
    if (f->number == number) return f;
  }
  return nullptr;
}

ColorEntry* RTFFindColor(int number) {
  if (number == -1) return colorList;
  for (ColorEntry* c = colorList; c != nullptr; c = c->next) {
    if (c->number == number) return c;
  }
  return nullptr;
}

StyleEntry* RTFFindStyle(int number) {
  if (number == -1) return styleList;
  for (StyleEntry* s = styleList; s != nullptr; s = s->next) {
    if (s->number == number) return s;
  }
  return nullptr;
}

const char* RTFApplyStyle(int number) {
  if (number == -1) return nullptr;
  StyleEntry* style = RTFFindStyle(number);
  if (style == nullptr) return nullptr;
  if (style->expanding) RTFFatal("Style expansion loop, style %d", number);
  if (styleExpansionDepth >= kMaxStyleExpansionDepth) {
    RTFFatal("Style expansion too deep, style %d", number);
  }
  style->expanding = 1;
  ++styleExpansionDepth;

  if (style->basedOn != style->number) {
    RTFSynthesizeToken(ClassControl, MajParAttr, 1, style->basedOn, "\\s");
    RTFDispatchToken();
  }
  for (StyleElement* e = style->elements; e != nullptr; e = e->next) {
    tokenClass = e->cls;
    tokenMajor = e->major;
    tokenMinor = e->minor;
    tokenParam = e->param;
    // Only the text itself is copied (strncpy would also clear the rest of
    // the buffer, once for every element of every style applied).
    const std::size_t len =
        e->textLength < rtfBufSiz ? static_cast<std::size_t>(e->textLength) : rtfBufSiz - 1;
    std::memcpy(tokenText, e->text, len);
    tokenText[len] = '\0';
    tokenTextLen = static_cast<int>(len);
    RTFDispatchToken();
  }

  --styleExpansionDepth;
  style->expanding = 0;
  return style->name;
}
