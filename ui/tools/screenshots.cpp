// Takes the README's screenshots of the converter dialog and the results
// dialog after converting the sample PDF, on a real X server:
//   xvfb-run -a -s "-screen 0 1024x768x24" ui_screenshots EXAMPLES_DIR OUT_DIR
// with RTFLIBDIR pointing at the library directory and TAMSEL_HOME at a
// scratch directory. Writes OUT_DIR/dialog.png and OUT_DIR/results.png.
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "ui/converter_dialog.h"
#include "ui/results_dialog.h"

namespace {

bool writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The registry and users file of a Palm desktop whose last user is "Reader".
bool writePalmDesktop(const QString& home) {
  QByteArray users;
  users += char(1) + QByteArray(12, '\0');     // one record; header
  users += QByteArray("\x01\x00\x00\x00", 4);  // id 1
  users += char(6) + QByteArray("Reader");     // name
  users += char(6) + QByteArray("Reader");     // directory
  users += QByteArray(6, '\0');                // empty block
  users += QByteArray("\x01\x80", 2);          // end of record
  return writeFile(home + "/registry.reg",
                   "REGEDIT4\n\n"
                   "[HKEY_CURRENT_USER\\Software\\U.S. Robotics\\Pilot Desktop\\Preferences]\n"
                   "\"LastUserName\"=\"Reader\"\n\n"
                   "[HKEY_CURRENT_USER\\Software\\U.S. Robotics\\Pilot Desktop\\Core]\n"
                   "\"Path\"=\"C:\\\\Palm\"\n") &&
         writeFile(home + "/drive_c/Palm/users.dat", users);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s EXAMPLES_DIR OUT_DIR\n", argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
  const QString examples = QString::fromLocal8Bit(argv[1]);
  const QString out = QString::fromLocal8Bit(argv[2]);

  // A HotSync user for the dialog to show, in the scratch TAMSEL_HOME.
  const QString home = qEnvironmentVariable("TAMSEL_HOME");
  if (home.isEmpty() || !writePalmDesktop(home)) {
    std::fprintf(stderr, "set TAMSEL_HOME to a scratch directory\n");
    return 1;
  }

  // Convert a copy of the sample from a scratch "Books" directory, named
  // relative to it so the pictures show short paths.
  QTemporaryDir scratch;
  QDir().mkpath(scratch.path() + "/Books");
  QDir::setCurrent(scratch.path());
  const QString input = QStringLiteral("Books/lighthouse-log.pdf");
  if (!QFile::copy(examples + "/lighthouse-log.pdf", input)) {
    std::fprintf(stderr, "cannot copy the sample\n");
    return 1;
  }

  ConverterDialog dialog(ConverterSettings{}, {input});
  dialog.titleEdit()->setText(QStringLiteral("Lighthouse Log"));
  dialog.show();

  bool ok = true;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* results = qobject_cast<ResultsDialog*>(QApplication::activeModalWidget());
    if (results == nullptr) return;
    poll.stop();
    ok = results->grab().save(out + "/results.png") && ok;
    results->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
  QTimer::singleShot(500, [&] {
    dialog.convertButton()->setFocus();
    dialog.inputEdit()->deselect();
    ok = dialog.grab().save(out + "/dialog.png");
    poll.start(50);
    dialog.convert();
    dialog.accept();
  });
  dialog.exec();
  return ok ? 0 : 1;
}
