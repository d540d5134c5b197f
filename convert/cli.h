// The headless front end of a converter: `PROGRAM --convert [--title T]
// [--install] FILE...` converts each FILE as if it had been typed into the
// dialog's input field and Convert pressed. Message boxes become one line
// "PROGRAM: MESSAGE" on standard error; the results dialog becomes three
// lines on standard output.
#ifndef TAMSEL_CONVERT_CLI_H_
#define TAMSEL_CONVERT_CLI_H_

#include <cstddef>
#include <cstdio>
#include <functional>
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

// One command-line option of a converter program. Each program keeps a
// table of them, which drives both the parsing and the usage text.
struct CliOption {
  const char* name;   // "--title"
  const char* alias;  // a short form such as "-o", or null
  const char* arg;    // the value's name in the usage text, or null for a flag
  int id;             // the program's own number for the option
  const char* help;
};

// Prints the table as the option list of a usage text.
void printCliOptions(FILE* out, const CliOption* table, std::size_t count);

// Parses argv against the table. Arguments that are not options (and all
// after "--") are appended to `inputs`; each option calls `onOption` with its
// id and value (null for a flag), which returns -1 to go on or an exit status
// to stop with. Returns -1 when every argument was taken, the status that
// `onOption` returned, or 2 after a message "PROGRAM: ..." on standard error
// for an unknown option or a missing value.
int parseCliArguments(const char* programName, int argc, char** argv, const CliOption* table,
                      std::size_t count, std::vector<std::string>& inputs,
                      const std::function<int(int id, const char* value)>& onOption);

#endif  // TAMSEL_CONVERT_CLI_H_
