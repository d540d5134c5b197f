// The headless front end of a converter: `PROGRAM --convert [--title T]
// [--install] FILE...` converts each FILE as if it had been typed into the
// dialog's input field and Convert pressed. Message boxes become one line
// "PROGRAM: MESSAGE" on standard error; the results dialog becomes three
// lines on standard output.
#ifndef TAMSEL_CONVERT_CLI_H_
#define TAMSEL_CONVERT_CLI_H_

#include <string>
#include <vector>

#include "convert/driver.h"

struct CliSettings {
  std::string title;                // typed into the title field for every file
  bool install = false;             // the HotSync check box
  std::string output;               // -o: the book's path; a directory for several inputs
  bool plain = false;               // --plain: books without format codes
  std::vector<std::string> inputs;  // converted in order
};

// Converts every input through `convert` (normally runConversion) with a
// console interface. Returns 0 when every file converted, 1 otherwise, 2
// when `output` names no directory although there are several inputs.
int runHeadless(const char* programName, const CliSettings& settings,
                void (*convert)(ConverterUi&) = runConversion);

#endif  // TAMSEL_CONVERT_CLI_H_
