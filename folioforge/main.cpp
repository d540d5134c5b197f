// folioforge: converts RTF, HTML, PDF and plain-text files into PalmDOC
// e-books, in its dialog or headless with --convert; see --help. The
// headless path never starts Qt, so it runs without a display.
#include <QFile>
#include <QStringList>
#include <cstdio>
#include <cstring>
#include <string>

#include "convert/cli.h"
#include "convert/extract.h"
#include "ui/converter_app.h"

#ifndef FOLIOFORGE_VERSION
#define FOLIOFORGE_VERSION "0.0.0"
#endif

namespace {

enum class Opt { kConvert, kExtract, kTitle, kInstall, kOutput, kPlain, kHelp, kVersion };

// One table drives both the parsing and the usage text.
struct OptionDesc {
  const char* name;
  const char* alias;  // a short form, or null
  const char* arg;    // null when the option takes no value
  Opt id;
  const char* help;
};

constexpr OptionDesc kOptions[] = {
    {"--convert", nullptr, nullptr, Opt::kConvert, "convert each FILE without opening the dialog"},
    {"--extract", nullptr, nullptr, Opt::kExtract,
     "write the text of the PalmDOC e-book FILE to standard output (or to -o OUT)"},
    {"--title", nullptr, "TITLE", Opt::kTitle,
     "database title (first 31 bytes); default: the file's base name"},
    {"--install", nullptr, nullptr, Opt::kInstall,
     "write the book into the Install directory of the last HotSync user and set that "
     "user's install flag (with no HotSync user the book goes beside the input)"},
    {"--output", "-o", "PATH", Opt::kOutput,
     "--convert: write the book to PATH (with several FILEs, PATH is a directory); "
     "--extract: write the text to PATH"},
    {"--plain", nullptr, nullptr, Opt::kPlain,
     "--convert: write the book without format codes, for e-book readers that do not "
     "interpret them; --extract: leave out the format codes"},
    {"--help", nullptr, nullptr, Opt::kHelp, "show this help and exit"},
    {"--version", nullptr, nullptr, Opt::kVersion, "show the version and exit"},
};

void usage(FILE* out) {
  std::fprintf(out,
               "Usage: folioforge [FILE]\n"
               "       folioforge --convert [--title TITLE] [--install] [--plain] [-o PATH] "
               "FILE...\n"
               "       folioforge --extract [--plain] [-o OUT] BOOK.pdb\n"
               "Convert RTF, HTML, PDF and plain-text files into PalmDOC e-books (.pdb).\n"
               "Without --convert the converter dialog opens, with FILE (or the first file\n"
               "matching FILE as a pattern) in its input field.\n\n");
  for (const OptionDesc& o : kOptions) {
    std::string left = o.alias != nullptr ? std::string(o.alias) + ", " + o.name : o.name;
    if (o.arg != nullptr) left += std::string(" ") + o.arg;
    std::fprintf(out, "  %-18s %s\n", left.c_str(), o.help);
  }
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

const OptionDesc* findOption(const char* arg) {
  for (const OptionDesc& o : kOptions) {
    if (std::strcmp(arg, o.name) == 0 || (o.alias != nullptr && std::strcmp(arg, o.alias) == 0)) {
      return &o;
    }
  }
  return nullptr;
}

// The dialog, with the first FILE in its input field. Qt is started only
// here, and only when there is a display to start it on.
int runDialog(const CliSettings& settings) {
  if (!settings.title.empty() || settings.install || !settings.output.empty() || settings.plain) {
    std::fprintf(stderr,
                 "folioforge: --title, --install, --output and --plain apply to --convert "
                 "and --extract only\n");
    return 2;
  }
  if (!hasDisplay()) {
    std::fprintf(stderr,
                 "folioforge: no display for the dialog (DISPLAY, WAYLAND_DISPLAY and\n"
                 "QT_QPA_PLATFORM are unset); to convert without it, run\n"
                 "  folioforge --convert [--title TITLE] [--install] FILE...\n");
    return 2;
  }
  QStringList files;
  for (const std::string& f : settings.inputs) files << QFile::decodeName(f.c_str());
  ConverterSettings dialog;
  dialog.convert = runConversion;
  return ConverterApp(dialog, files).run("folioforge");
}

}  // namespace

int main(int argc, char** argv) {
  CliSettings settings;
  bool convert = false;
  bool extract = false;
  bool optionsDone = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (!optionsDone && std::strcmp(arg, "--") == 0) {
      optionsDone = true;
      continue;
    }
    if (optionsDone || arg[0] != '-' || arg[1] == '\0') {
      settings.inputs.push_back(arg);
      continue;
    }
    const OptionDesc* o = findOption(arg);
    if (o == nullptr) {
      std::fprintf(stderr, "folioforge: unknown option %s\n", arg);
      usage(stderr);
      return 2;
    }
    if (o->arg != nullptr && i + 1 >= argc) {
      std::fprintf(stderr, "folioforge: option %s needs a value\n", arg);
      return 2;
    }
    switch (o->id) {
      case Opt::kConvert:
        convert = true;
        break;
      case Opt::kExtract:
        extract = true;
        break;
      case Opt::kOutput:
        settings.output = argv[++i];
        break;
      case Opt::kPlain:
        settings.plain = true;
        break;
      case Opt::kTitle:
        settings.title = argv[++i];
        break;
      case Opt::kInstall:
        settings.install = true;
        break;
      case Opt::kHelp:
        usage(stdout);
        return 0;
      case Opt::kVersion:
        std::printf("folioforge %s\n", FOLIOFORGE_VERSION);
        return 0;
    }
  }
  if (convert && extract) {
    std::fprintf(stderr, "folioforge: --convert and --extract do not go together\n");
    return 2;
  }
  if (extract) {
    if (settings.inputs.size() != 1 || !settings.title.empty() || settings.install) {
      std::fprintf(stderr, "folioforge: --extract takes one BOOK.pdb (and -o, --plain)\n");
      return 2;
    }
    return runExtract("folioforge", settings.inputs[0].c_str(),
                      settings.output.empty() ? nullptr : settings.output.c_str(), settings.plain);
  }
  if (!convert) return runDialog(settings);
  if (settings.inputs.empty()) {
    std::fprintf(stderr, "folioforge: --convert needs at least one FILE\n");
    return 2;
  }
  return runHeadless("folioforge", settings);
}
