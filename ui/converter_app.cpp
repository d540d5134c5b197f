// The application object.
#include "ui/converter_app.h"

#include <QApplication>
#include <utility>

#include "ui/icon.h"

ConverterApp::ConverterApp(ConverterSettings settings, QStringList commandLine)
    : settings_(std::move(settings)), commandLine_(std::move(commandLine)) {}

int ConverterApp::run(const char* programName) {
  // Qt reads its own options from argv; the file arguments must not be
  // mistaken for them, so Qt sees the program name only.
  char* argv[] = {const_cast<char*>(programName), nullptr};
  int argc = 1;
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromLocal8Bit(programName));
  QApplication::setDesktopFileName(QString::fromLocal8Bit(programName));
  QApplication::setWindowIcon(applicationIcon());

  ConverterDialog dialog(settings_, commandLine_);
  dialog.exec();
  return 0;
}
