// A progress line for headless conversions: when standard error is a
// terminal and a conversion has run for about a second, one line there,
// redrawn in place, shows how far it has come (pages done for a PDF, bytes of
// the input read for the other types, then bytes of the text written into
// the book) and is cleared when it ends. Nothing is
// shown when standard error is not a terminal. The line is drawn by a helper
// thread that wakes a few times a second, so the converters' own loops pay
// nothing for it; the PDF converter reports its pages through progressPages.
#ifndef TAMSEL_CONVERT_PROGRESS_H_
#define TAMSEL_CONVERT_PROGRESS_H_

#include <string>

// Starts watching a conversion of `inputPath` by `program` (the name in
// front of the line). Does nothing when standard error is not a terminal or
// the input is not a regular file. Ends a watch still running first.
void progressBegin(const char* program, const std::string& inputPath);

// Pages done and total of the document being converted; cheap, and ignored
// when no watch runs.
void progressPages(int done, int total);

// The conversion now writes the book from the text file `textPath`: the
// line follows the reading of that file instead. Ignored when no watch runs.
void progressWriting(const std::string& textPath);

// Ends the watch and clears the line, if one was drawn. Call before
// anything else is written to the terminal; harmless when nothing runs.
void progressEnd();

// How long a conversion runs before the line appears (1000 ms unless set);
// tests lower it.
void progressSetDelay(int milliseconds);

#endif  // TAMSEL_CONVERT_PROGRESS_H_
