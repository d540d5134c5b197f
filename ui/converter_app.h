// The application object of a converter program: it runs the converter
// dialog modally and ends the program when the dialog closes.
#ifndef TAMSEL_UI_CONVERTER_APP_H_
#define TAMSEL_UI_CONVERTER_APP_H_

#include <QStringList>

#include "ui/converter_dialog.h"
#include "ui/display.h"

class ConverterApp {
 public:
  // `commandLine`: the file arguments (no options); the dialog takes the
  // first when the settings ask for a command line.
  ConverterApp(ConverterSettings settings, QStringList commandLine);

  // Creates the QApplication (Qt sees only `programName`, never the file
  // arguments), shows the dialog modally and returns 0 when it closes,
  // whatever it returned.
  // REQUIRES: hasDisplay(); no QApplication exists yet.
  int run(const char* programName);

 private:
  ConverterSettings settings_;
  QStringList commandLine_;
};

#endif  // TAMSEL_UI_CONVERTER_APP_H_
