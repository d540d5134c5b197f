// folioforge: converts RTF, HTML, PDF and plain-text files into PalmDOC
// e-books, in its dialog or headless with --convert; see --help. The
// headless path never starts Qt, so it runs without a display. The dialog
// and the HTML and PDF converters are modules, loaded only when needed
// (convert/modules.h).
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "convert/cli.h"
#include "convert/extract.h"
#include "convert/modules.h"
#include "ui/display.h"

#ifndef FOLIOFORGE_VERSION
// Used when the build defines no version of its own; --version prints it.
#define FOLIOFORGE_VERSION "0.0.0"
#endif

namespace {

// Ids passed back by parseCliArguments to the callback in main; each must match the id field of
// its kOptions row.
enum Opt { kConvert, kExtract, kTitle, kInstall, kOutput, kPlain, kHelp, kVersion };

// Each row gives the long name, an optional short alias, the name of the option's argument (null
// when it takes none) and its help text. Only --title and --output name an argument, and those are
// the two ids whose value the callback reads.
constexpr CliOption kOptions[] = {
    {"--convert", nullptr, nullptr, kConvert, "convert each FILE without opening the dialog"},
    {"--extract", nullptr, nullptr, kExtract,
     "write the text of the PalmDOC e-book FILE to standard output (or to -o OUT)"},
    {"--title", nullptr, "TITLE", kTitle,
     "database title (first 31 bytes); default: the file's base name"},
    {"--install", nullptr, nullptr, kInstall,
     "write the book into the Install directory of the last HotSync user and set that "
     "user's install flag (with no HotSync user the book goes beside the input)"},
    {"--output", "-o", "PATH", kOutput,
     "--convert: write the book to PATH (with several FILEs, PATH is a directory); "
     "--extract: write the text to PATH"},
    {"--plain", nullptr, nullptr, kPlain,
     "--convert: write the book without format codes, for e-book readers that do not "
     "interpret them; --extract: leave out the format codes"},
    {"--help", nullptr, nullptr, kHelp, "show this help and exit"},
    {"--version", nullptr, nullptr, kVersion, "show the version and exit"},
};

// Writes the synopsis, then the option table, then notes on results and exit status. --help sends
// it to standard output.
void usage(FILE* out) {
  std::fprintf(out,
               "Usage: folioforge [FILE]\n"
               "       folioforge --convert [--title TITLE] [--install] [--plain] [-o PATH] "
               "FILE...\n"
               "       folioforge --extract [--plain] [-o OUT] BOOK.pdb\n"
               "Convert RTF, HTML, PDF and plain-text files into PalmDOC e-books (.pdb).\n"
               "Without --convert the converter dialog opens, with FILE (or the first file\n"
               "matching FILE as a pattern) in its input field.\n\n");
  printCliOptions(out, kOptions, std::size(kOptions));
  std::fprintf(
      out,
      "\nEach FILE converts as if typed into the dialog: the type comes from its\n"
      "extension. Results are printed as three lines (input, temporary text, output\n"
      "with sizes in KB); problems as one line \"folioforge: MESSAGE\" on standard error.\n"
      "Data files are looked up in $RTFLIBDIR, or in the directory recorded by setup.\n"
      "On a terminal, a conversion that takes more than a second shows its progress\n"
      "on standard error.\n\n"
      "Exit status: 0 when every file converted (or the dialog closed), 1 when any\n"
      "failed, 2 on bad usage or when the dialog has no display to open on.\n");
}

// The dialog, with the first FILE in its input field. Qt is started only
// here, and only when there is a display to start it on.
int runDialog(const CliSettings& settings) {
  // Without --convert or --extract these four settings have no use, so the dialog refuses them as
  // bad usage (status 2) rather than ignoring them.
  if (!settings.title.empty() || settings.install || !settings.output.empty() || settings.plain) {
    std::fprintf(stderr,
                 "folioforge: --title, --install, --output and --plain apply to --convert "
                 "and --extract only\n");
    return 2;
  }
  // Tested before the dialog module is loaded, so that without a display Qt is never started and
  // the exit status is 2, as the help text promises.
  if (!hasDisplay()) {
    std::fprintf(stderr,
                 "folioforge: no display for the dialog (DISPLAY, WAYLAND_DISPLAY and\n"
                 "QT_QPA_PLATFORM are unset); to convert without it, run\n"
                 "  folioforge --convert [--title TITLE] [--install] FILE...\n");
    return 2;
  }
  // dialogModule sets error when it returns null; a module that cannot be loaded counts as a
  // failure (status 1), not as bad usage.
  const char* error = nullptr;
  const DialogModule* dialog = dialogModule(&error);
  if (dialog == nullptr) {
    std::fprintf(stderr, "folioforge: %s\n", error);
    return 1;
  }
  // The pointers refer to the strings in settings.inputs, which outlive the dialog->run call.
  // Passing runConversion lets the dialog convert files through the same routine as the headless
  // path.
  std::vector<const char*> files;
  for (const std::string& f : settings.inputs) files.push_back(f.c_str());
  return dialog->run("folioforge", files.data(), static_cast<int>(files.size()), runConversion);
}

}  // namespace

int main(int argc, char** argv) {
  CliSettings settings;
  bool convert = false;
  bool extract = false;
  // The callback returns 0 to stop parsing and exit with status 0 (help and version), and -1 to go
  // on. A status of 0 or more ends main with that code. For example, "--help --convert x" prints
  // the usage and exits 0 before anything is converted.
  const int status = parseCliArguments("folioforge", argc, argv, kOptions, std::size(kOptions),
                                       settings.inputs, [&](int id, const char* value) {
                                         switch (id) {
                                           case kConvert:
                                             convert = true;
                                             break;
                                           case kExtract:
                                             extract = true;
                                             break;
                                           case kOutput:
                                             settings.output = value;
                                             break;
                                           case kPlain:
                                             settings.plain = true;
                                             break;
                                           case kTitle:
                                             settings.title = value;
                                             break;
                                           case kInstall:
                                             settings.install = true;
                                             break;
                                           case kHelp:
                                             usage(stdout);
                                             return 0;
                                           case kVersion:
                                             std::printf("folioforge %s\n", FOLIOFORGE_VERSION);
                                             return 0;
                                         }
                                         return -1;
                                       });
  if (status >= 0) return status;
  // The two mode flags are only combined here, after parsing, so the check does not depend on
  // their order on the command line.
  if (convert && extract) {
    std::fprintf(stderr, "folioforge: --convert and --extract do not go together\n");
    return 2;
  }
  if (extract) {
    // Extraction reads exactly one book, and --title and --install are refused. "-o" and "--plain"
    // are the only settings it uses; an empty output becomes null, which means standard output.
    if (settings.inputs.size() != 1 || !settings.title.empty() || settings.install) {
      std::fprintf(stderr, "folioforge: --extract takes one BOOK.pdb (and -o, --plain)\n");
      return 2;
    }
    return runExtract("folioforge", settings.inputs[0].c_str(),
                      settings.output.empty() ? nullptr : settings.output.c_str(), settings.plain);
  }
  // Neither mode flag was given, so the dialog opens. It uses at most the first input and rejects
  // the conversion-only settings itself.
  if (!convert) return runDialog(settings);
  // A headless conversion with no FILE would do nothing, so it counts as bad usage (status 2).
  if (settings.inputs.empty()) {
    std::fprintf(stderr, "folioforge: --convert needs at least one FILE\n");
    return 2;
  }
  // runHeadless converts each input and returns the exit status: 0 when all of them converted, 1
  // when any failed.
  return runHeadless("folioforge", settings);
}
