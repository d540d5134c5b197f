// inkbinder: converts RTF files into PalmDOC e-books, in its dialog or
// headless with --convert; see --help. Every file is read as RTF. The
// headless path never starts Qt, so it runs without a display.
#include <cstdio>
#include <iterator>
#include <string>

#include "convert/cli.h"
#include "inkbinder/dialog.h"
#include "inkbinder/inkbinder.h"
#include "ui/converter_app.h"

#ifndef INKBINDER_VERSION
// Used only when the build defines no version, so --version then prints "inkbinder 0.0.0".
#define INKBINDER_VERSION "0.0.0"
#endif

namespace {

// Each entry of kOptions carries one of these as its id, and the handler in main switches on that
// id.
enum Opt { kConvert, kTitle, kInstall, kOutput, kPlain, kHelp, kVersion };

// One table drives both the parser and the help text, so an option added here is listed by usage
// as well. The handler in main reads a value only for --title and --output, the two entries that
// name one (TITLE, PATH).
constexpr CliOption kOptions[] = {
    {"--convert", nullptr, nullptr, kConvert, "convert each FILE without opening the dialog"},
    {"--title", nullptr, "TITLE", kTitle,
     "database title (first 31 bytes); default: the file's base name"},
    {"--install", nullptr, nullptr, kInstall,
     "write the book into the Install directory of the last HotSync user and set that "
     "user's install flag (with no HotSync user the book goes beside the input)"},
    {"--output", "-o", "PATH", kOutput,
     "write the book to PATH (with several FILEs, PATH is a directory)"},
    {"--plain", nullptr, nullptr, kPlain,
     "write the book without format codes, for e-book readers that do not interpret them"},
    {"--help", nullptr, nullptr, kHelp, "show this help and exit"},
    {"--version", nullptr, nullptr, kVersion, "show the version and exit"},
};

void usage(FILE* out) {
  std::fprintf(out,
               "Usage: inkbinder\n"
               "       inkbinder --convert [--title TITLE] [--install] [--plain] [-o PATH] "
               "FILE...\n"
               "Convert RTF files into PalmDOC e-books (.pdb). Without --convert the\n"
               "converter dialog opens with an empty input field.\n\n");
  // The option list is printed from kOptions itself, so it always matches what the parser accepts.
  printCliOptions(out, kOptions, std::size(kOptions));
  std::fprintf(out,
               "\nEach FILE converts as if typed into the dialog and is read as RTF whatever its\n"
               "extension; the book goes beside it as NAME.pdb unless -o says otherwise.\n"
               "Results are printed as three lines (input, temporary text, output with sizes\n"
               "in KB); problems as one line \"inkbinder: MESSAGE\" on standard error. Data\n"
               "files are looked up in $RTFLIBDIR, or in the directory recorded by setup. On a\n"
               "terminal, a conversion that takes more than a second shows its progress on\n"
               "standard error.\n\n"
               "Exit status: 0 when every file converted (or the dialog closed), 1 when any\n"
               "failed, 2 on bad usage or when the dialog has no display to open on.\n");
}

// The dialog. Qt is started only here, and only when there is a display to
// start it on.
int runDialog() {
  // Checked before inkbinder::runDialog so that Qt is never started without a display; exit status
  // 2 matches the help text.
  if (!hasDisplay()) {
    std::fprintf(stderr,
                 "inkbinder: no display for the dialog (DISPLAY, WAYLAND_DISPLAY and\n"
                 "QT_QPA_PLATFORM are unset); to convert without it, run\n"
                 "  inkbinder --convert [--title TITLE] [--install] FILE...\n");
    return 2;
  }
  return inkbinder::runDialog();
}

}  // namespace

// Arguments are parsed first, then exactly one path runs: the dialog with no settings, or headless
// conversion of at least one FILE.
int main(int argc, char** argv) {
  CliSettings settings;
  bool convert = false;
  // Arguments that are not options collect in settings.inputs. The handler returns 0 to end the
  // run with that status (--help, --version) and -1 to go on parsing.
  const int status = parseCliArguments("inkbinder", argc, argv, kOptions, std::size(kOptions),
                                       settings.inputs, [&](int id, const char* value) {
                                         switch (id) {
                                           case kConvert:
                                             convert = true;
                                             break;
                                           case kTitle:
                                             settings.title = value;
                                             break;
                                           case kInstall:
                                             settings.install = true;
                                             break;
                                           case kOutput:
                                             settings.output = value;
                                             break;
                                           case kPlain:
                                             settings.plain = true;
                                             break;
                                           // Help goes to standard output here, because it was
                                           // asked for, and the run ends with status 0.
                                           case kHelp:
                                             usage(stdout);
                                             return 0;
                                           case kVersion:
                                             std::printf("inkbinder %s\n", INKBINDER_VERSION);
                                             return 0;
                                         }
                                         // Reached after every option that only records a setting;
                                         // -1 tells the parser to continue.
                                         return -1;
                                       });
  // Any status of 0 or more means the parser or the handler has ended the run, so main exits with
  // it without converting or opening the dialog.
  if (status >= 0) return status;
  // Without --convert, any input file or conversion setting is a usage error, since the dialog
  // ignores the command line; for example, "inkbinder --plain" exits with 2.
  if (!convert) {
    // The dialog starts empty: it takes no file from the command line.
    if (!settings.inputs.empty() || !settings.title.empty() || settings.install ||
        !settings.output.empty() || settings.plain) {
      std::fprintf(stderr,
                   "inkbinder: FILE, --title, --install, --output and --plain apply to "
                   "--convert only\n");
      return 2;
    }
    return runDialog();
  }
  // "--convert" alone has nothing to convert and is treated as bad usage (status 2).
  if (settings.inputs.empty()) {
    std::fprintf(stderr, "inkbinder: --convert needs at least one FILE\n");
    return 2;
  }
  // The program name labels messages, and the result of runHeadless becomes the exit status.
  return runHeadless("inkbinder", settings, inkbinder::runConversion);
}
