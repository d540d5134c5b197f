// Tests of inkbinder's dialog on the offscreen Qt platform: its texts and
// one-type file filter, no file taken from a command line, and inkbinder's
// Convert action behind the Convert button (every file read as RTF, only
// "*.rtf" refused by name, messages under inkbinder's caption).
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "inkbinder/dialog.h"
#include "ui/converter_dialog.h"

namespace {

// What a modal box showed: its title and, for a message box, its text; for
// the results dialog, its read-only fields.
struct Seen {
  QString title;
  QString text;
  QStringList fields;
};

// Closes every modal box that opens while it lives, as a user pressing OK
// would, and records what each showed.
class ModalWatcher : public QObject {
 public:
  ModalWatcher() {
    connect(&timer_, &QTimer::timeout, this, &ModalWatcher::poll);
    timer_.start(5);
  }
  QList<Seen> seen;

 private:
  void poll() {
    QWidget* w = QApplication::activeModalWidget();
    if (w == nullptr || w->property("watched").toBool()) return;
    w->setProperty("watched", true);
    Seen s{w->windowTitle(), {}, {}};
    QAbstractButton* ok = nullptr;
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
      s.text = box->text();
      ok = box->button(QMessageBox::Ok);
    } else {
      for (auto* edit : w->findChildren<QLineEdit*>()) s.fields << edit->text();
      if (auto* buttons = w->findChild<QDialogButtonBox*>())
        ok = buttons->button(QDialogButtonBox::Ok);
    }
    seen << s;
    if (ok != nullptr) {
      ok->click();
    } else if (auto* d = qobject_cast<QDialog*>(w)) {
      d->reject();
    }
  }
  QTimer timer_;
};

bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace

class InkbinderUiTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir work_;
  QString path(const QString& name) const { return work_.path() + "/" + name; }

 private slots:
  void textsAndFilter();
  void startsEmptyWhateverTheCommandLine();
  void convertButtonRunsInkbindersAction_data();
  void convertButtonRunsInkbindersAction();
};

void InkbinderUiTest::textsAndFilter() {
  const ConverterSettings settings = inkbinder::dialogSettings();
  QCOMPARE(settings.fileFilter, QString("Rich Text Format (*.rtf) | *.rtf ||"));
  QCOMPARE(fileDialogFilters(settings.fileFilter), QStringList{"Rich Text Format (*.rtf)"});
  QVERIFY(!settings.takesCommandLine);

  ConverterDialog dlg(settings);
  QCOMPARE(dlg.windowTitle(), QString("Inkbinder Converter"));
  QCOMPARE(dlg.browseButton()->text(), QString("Input RTF File"));
  QVERIFY(dlg.aboutAction() != nullptr);
  QCOMPARE(dlg.aboutAction()->text(), QString("&About Inkbinder..."));
  ModalWatcher watcher;
  dlg.showAbout();
  QCOMPARE(watcher.seen.size(), 1);
  QCOMPARE(watcher.seen[0].title, QString("About Inkbinder"));
}

void InkbinderUiTest::startsEmptyWhateverTheCommandLine() {
  QVERIFY(writeFile(path("given.rtf"), "{\\rtf1 x}"));
  ConverterDialog dlg(inkbinder::dialogSettings(), {path("given.rtf")});
  QCOMPARE(dlg.fields().inputName, std::string());
  QCOMPARE(dlg.fields().outputName, std::string());
  QCOMPARE(dlg.fields().title, std::string());
  QCOMPARE(dlg.inputEdit()->text(), QString());
}

void InkbinderUiTest::convertButtonRunsInkbindersAction_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("message");  // empty: the results dialog shows
  // folioforge would take these as plain text and as HTML.
  QTest::newRow("RTF in a .txt file") << "doc.txt"
                                      << "";
  QTest::newRow("RTF in an .html file") << "page.html"
                                        << "";
  QTest::newRow("the file dialog's pattern") << "*.rtf"
                                             << "Invalid input filename";
  QTest::newRow("another pattern is a file name") << "*.html"
                                                  << "Unable open input file";
}

void InkbinderUiTest::convertButtonRunsInkbindersAction() {
  QFETCH(QString, name);
  QFETCH(QString, message);
  const QString input = name == "*.rtf" ? name : path(name);
  if (!name.startsWith('*')) QVERIFY(writeFile(input, "{\\rtf1 Body\\par}"));

  ConverterDialog dlg(inkbinder::dialogSettings());
  dlg.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dlg));
  dlg.inputEdit()->setText(input);
  ModalWatcher watcher;
  dlg.convertButton()->click();
  QCOMPARE(watcher.seen.size(), 1);
  const Seen& seen = watcher.seen[0];
  if (!message.isEmpty()) {
    QCOMPARE(seen.title, QString("Inkbinder Converter"));
    QCOMPARE(seen.text, message);
    return;
  }
  QCOMPARE(seen.title, QString("Conversion Results"));
  const QString base = QFileInfo(input).completeBaseName();
  QVERIFY(seen.fields.contains(input));
  QVERIFY(seen.fields.contains(path(base + ".pdb")));
  QVERIFY(QFile::exists(path(base + ".pdb")));
  // The input survives; no temporary text is left.
  QVERIFY(QFile::exists(input));
  QStringList expected{QFileInfo(input).fileName(), base + ".pdb"};
  expected.sort();
  QCOMPARE(QDir(work_.path()).entryList({base + "*"}, QDir::Files, QDir::Name), expected);
  QCOMPARE(dlg.outputEdit()->text(), path(base + ".pdb"));
}

int main(int argc, char** argv) {
  QTemporaryDir home;
  if (!home.isValid()) return 1;
  qputenv("TAMSEL_HOME", QFile::encodeName(home.path()));
  if (qEnvironmentVariableIsEmpty("RTFLIBDIR")) qputenv("RTFLIBDIR", TAMSEL_SOURCE_DIR "/data");
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

  QApplication app(argc, argv);
  InkbinderUiTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "inkbinder_ui_test.moc"
