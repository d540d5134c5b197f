// The dialog's entry point (convert/modules.h): folioforge's converter
// dialog, with the program's Convert action.
#include <QFile>
#include <QStringList>

#include "convert/modules.h"
#include "ui/converter_app.h"

namespace {

int runDialog(const char* programName, const char* const* files, int fileCount,
              void (*convert)(ConverterUi&)) {
  QStringList commandLine;
  for (int i = 0; i < fileCount; ++i) commandLine << QFile::decodeName(files[i]);
  ConverterSettings settings;
  settings.convert = convert;
  return ConverterApp(settings, commandLine).run(programName);
}

}  // namespace

extern "C" const DialogModule* tamsel_dialog_module() {
  static constexpr DialogModule kTable{kModuleAbi, TAMSEL_VERSION, runDialog};
  return &kTable;
}
