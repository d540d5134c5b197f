// The PDF library's configuration file, ".xpdfrc" in the user's home
// directory. The library we build on reads no configuration file, so the PDF
// converter reads it itself and honours the text-output settings that matter
// for a text file: "textEOL unix|dos|mac" (the line end written) and
// "textPageBreaks yes|no" (a form feed at each page end). Every other command
// is ignored; a malformed line of those two is reported and ignored.
#ifndef TAMSEL_PDF_XPDFRC_H_
#define TAMSEL_PDF_XPDFRC_H_

#include <string>
#include <string_view>

struct XpdfrcTextSettings {
  enum class LineEnd { kUnix, kDos, kMac };  // LF, CR LF, CR
  LineEnd lineEnd = LineEnd::kUnix;
  bool pageBreaks = true;
};

// Reads the settings from the text of a configuration file. `fileName` names
// it in the diagnostics, one line each ("Bad 'textEOL' config file command
// (FILE:LINE)"), appended to `diagnostics` when it is not null. A later line
// overrides an earlier one.
XpdfrcTextSettings parseXpdfrc(std::string_view text, const std::string& fileName,
                               std::string* diagnostics);

// The settings of $HOME/.xpdfrc (the password database's home directory when
// HOME is unset or empty); the defaults when there is no such file. Its
// diagnostics go to standard error.
XpdfrcTextSettings readXpdfrc();

#endif  // TAMSEL_PDF_XPDFRC_H_
