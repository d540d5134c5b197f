// The HTML converter: runs the OpenSP SGML parser over the job's HTML input
// and writes the temporary text file (text bytes, LF line ends and format
// codes) from the parser's element and data events.
#ifndef TAMSEL_HTML_HTML_H_
#define TAMSEL_HTML_HTML_H_

// Makes the library directory ($RTFLIBDIR) the parser's search path
// (SGML_SEARCH_PATH) for the rest of the run; does nothing when RTFLIBDIR is
// unset. Always returns null (no message).
const char* setSgmlSearchPath();

// Converts the conversion job's input file into its temporary text file.
// Returns null on success, otherwise the message to show: "Invalid filename
// argument" (no input name), "Unable open input file" or "Unable to create
// temporary text file". Markup errors are not failures: the document
// converts as far as the parser delivers it.
const char* convertHtml();

// Plain text, for readers that do not know format codes: when on, no code
// is written, the name of a link target is left out, and a heading mark or a
// separator becomes a line end where one is needed to keep text apart (so
// table cells stay apart). Everything else is written as without it. Off at
// start; it stays as set for later conversions.
void setHtmlPlainText(bool plain);

// Puts the formatting state that carries from one conversion to the next
// (format stack and pending style and colour) back to its start-up values.
void resetHtmlFormatState();

#endif  // TAMSEL_HTML_HTML_H_
