// setup: records its current directory as the converters' library directory
// (the registry value Software\Tamsel / Directory) and appends a PATH line
// for it to C:\AUTOEXEC.BAT. Opens its window, or with --batch does the same
// steps once and prints the window's text; --batch never starts Qt.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "setup/setup.h"
#include "setup/setup_window.h"

#ifndef SETUP_VERSION
#define SETUP_VERSION "0.0.0"
#endif

namespace {

enum class Opt { kBatch, kHelp, kVersion };

// One table drives both the parsing and the usage text.
struct OptionDesc {
  const char* name;
  Opt id;
  const char* help;
};

constexpr OptionDesc kOptions[] = {
    {"--batch", Opt::kBatch, "do the steps once without a window and print the outcome"},
    {"--help", Opt::kHelp, "show this help and exit"},
    {"--version", Opt::kVersion, "show the version and exit"},
};

void usage(FILE* out) {
  std::fprintf(out,
               "Usage: setup [--batch]\n"
               "Run in the converters' library directory (the one holding palm-map): records\n"
               "it as Software\\Tamsel / Directory in $TAMSEL_HOME/registry.reg, where\n"
               "folioforge and inkbinder look when RTFLIBDIR is unset, and appends\n"
               "\"set PATH=%%PATH%%;DIRECTORY\" to C:\\AUTOEXEC.BAT\n"
               "($TAMSEL_HOME/drive_c/AUTOEXEC.BAT). TAMSEL_HOME defaults to\n"
               "${XDG_CONFIG_HOME:-$HOME/.config}/tamsel.\n\n");
  for (const OptionDesc& o : kOptions) std::fprintf(out, "  %-10s %s\n", o.name, o.help);
  std::fprintf(out,
               "\nExit status: 0 when the directory was recorded (or the window closed), 1 when\n"
               "it could not be, 2 on bad usage or when the window has no display.\n");
}

bool hasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* v = std::getenv(name);
    if (v != nullptr && *v != '\0') return true;
  }
  return false;
}

int runBatch() {
  std::string text;
  const int result = runSetupSteps(text);
  if (text.empty() || text.back() != '\n') text += '\n';
  std::fputs(text.c_str(), stdout);
  return result == 0 ? 0 : 1;
}

int runWindow(char* program) {
  if (!hasDisplay()) {
    std::fprintf(stderr,
                 "setup: no display for the window (DISPLAY, WAYLAND_DISPLAY and\n"
                 "QT_QPA_PLATFORM are unset); run \"setup --batch\" instead\n");
    return 2;
  }
  // Qt sees the program name only.
  int argc = 1;
  char* argv[] = {program, nullptr};
  QApplication app(argc, argv);
  SetupWindow window;
  window.show();
  app.exec();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool batch = false;
  for (int i = 1; i < argc; ++i) {
    const OptionDesc* found = nullptr;
    for (const OptionDesc& o : kOptions) {
      if (std::strcmp(argv[i], o.name) == 0) found = &o;
    }
    if (found == nullptr) {
      std::fprintf(stderr, "setup: unknown argument %s\n", argv[i]);
      usage(stderr);
      return 2;
    }
    switch (found->id) {
      case Opt::kBatch:
        batch = true;
        break;
      case Opt::kHelp:
        usage(stdout);
        return 0;
      case Opt::kVersion:
        std::printf("setup %s\n", SETUP_VERSION);
        return 0;
    }
  }
  return batch ? runBatch() : runWindow(argv[0]);
}
