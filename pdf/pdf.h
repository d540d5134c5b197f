// The PDF converter: writes the text of every page of the current job's
// input PDF, in reading order, into the job's temporary text file, as Palm
// text (see rtfwriter/palmtext.h) with the line ends and page breaks (form
// feeds) that the PDF library writes.
#ifndef TAMSEL_PDF_PDF_H_
#define TAMSEL_PDF_PDF_H_

// Converts `conversionJob().inputPath` into `conversionJob().tempTextPath`.
// Returns null on success, or one of:
//   "Error opening input file" - missing, unreadable, not a PDF, damaged
//       beyond repair, or needing a password;
//   "Copying of text from this document is not allowed.";
//   "Unable to write temporary text file" - the text file opened but a write
//       to it failed (a full disk), so the text is incomplete.
// When the text file cannot be created at all the result is success and a
// line on standard error says so; the PalmDOC writer then fails to open it.
// The library's own diagnostics go to standard error, never into the text.
// Reads $HOME/.xpdfrc (see pdf/xpdfrc.h) and "palm-map" at every call.
const char* convertPdf();

#endif  // TAMSEL_PDF_PDF_H_
