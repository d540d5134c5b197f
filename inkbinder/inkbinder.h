// inkbinder, the RTF-only converter: its Convert action and the texts that
// set its dialog apart from folioforge's. Every input is read as RTF, the
// PalmDOC records pass the control-byte filter, and there is no HTML, PDF or
// plain-text path.
#ifndef TAMSEL_INKBINDER_INKBINDER_H_
#define TAMSEL_INKBINDER_INKBINDER_H_

#include "convert/driver.h"

namespace inkbinder {

// The message shown when the database to write is the input file itself
// (a file named NAME.pdb, which inkbinder would otherwise read as RTF and
// then replace with its own book).
inline constexpr const char* kSameFile = "The input file would be replaced by its own output";

// inkbinder's Convert action on `ui.fields()`: checks the library
// directory, derives the job's names, converts the input as RTF into a
// temporary text file (a fresh name when the usual one is taken, so an
// existing file - a .txt input included - is never overwritten), writes the
// database with the control-byte filter on, optionally marks it for HotSync,
// shows the results and removes the temporary text. Each failure is one
// `ui.showMessage`; a fatal RTF reader error ends the process with status 1
// after its message.
void runConversion(ConverterUi& ui);

// Shows the message through the interface of the running conversion (on
// standard error when there is none) and ends the process with status 1.
[[noreturn]] void reportFatalAndExit(const char* message);

}  // namespace inkbinder

#endif  // TAMSEL_INKBINDER_INKBINDER_H_
