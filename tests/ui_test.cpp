// Tests of the converter dialogs on the offscreen Qt platform: the members
// and controls, the Convert, browse and install actions in their order of
// steps, start-up from a command line, the results dialog and the About box;
// and the folioforge program's headless path, which must never start Qt.
//
// The program's HotSync discovery runs once per process, so main() gives the
// whole run a fresh TAMSEL_HOME with one HotSync user ("Bob", directory
// "BobDir") before anything asks for it.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cstdlib>
#include <functional>

#include "convert/driver.h"
#include "convert/job.h"
#include "ui/about_box.h"
#include "ui/converter_dialog.h"
#include "ui/results_dialog.h"

namespace {

QString homeDir;  // TAMSEL_HOME of this run

bool writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// users.dat with the one record of Bob.
QByteArray usersFile() {
  QByteArray users;
  users += char(1);                    // one user record
  users += QByteArray(12, '\0');       // not read
  users += QByteArray("\x0c\x00", 2);  // id 12
  users += QByteArray(2, '\0');
  users += char(3) + QByteArray("Bob");
  users += char(6) + QByteArray("BobDir");
  users += QByteArray(2, '\0');
  users += QByteArray(2, '\0');  // an empty block
  users += QByteArray(2, '\0');
  users += QByteArray("\x01\x80", 2);  // tag 0x8001 ends the record
  return users;
}

// folioforge's dialog settings: the defaults with its Convert action.
ConverterSettings folioforgeSettings() {
  ConverterSettings s;
  s.convert = runConversion;
  return s;
}

// The registry and users file of a Palm desktop with the one user Bob
// (id 12) whose Install directory exists.
bool writeHotSyncFixture(const QString& home) {
  return writeFile(
             home + "/registry.reg",
             "REGEDIT4\n\n"
             "[HKEY_CURRENT_USER\\Software\\U.S. Robotics\\Pilot Desktop\\Preferences]\n"
             "\"LastUserName\"=\"Bob\"\n\n"
             "[HKEY_CURRENT_USER\\Software\\U.S. Robotics\\Pilot Desktop\\Core]\n"
             "\"Path\"=\"D:\\\\Palm\"\n\n"
             "[HKEY_CURRENT_USER\\Software\\U.S. Robotics\\Pilot Desktop\\HotSync Manager]\n") &&
         writeFile(home + "/drive_d/Palm/users.dat", usersFile()) &&
         QDir().mkpath(home + "/drive_d/Palm/BobDir/Install");
}

QString installDir() { return homeDir + "/drive_d/Palm/BobDir/Install/"; }

// What a modal dialog showed when it opened.
struct Seen {
  QString kind;   // "message", "results", "about" or the class name
  QString title;  // window title
  QString text;   // a message box's text
  bool hasOk = false;
  QMap<QString, QString> fields;  // a results dialog's six texts by name
};

// Watches for modal dialogs while it lives: records each one, runs
// `onOpen` on it, and closes it with its OK button, as a user would.
class ModalWatcher : public QObject {
 public:
  explicit ModalWatcher(std::function<void(QWidget*)> onOpen = {}) : onOpen_(std::move(onOpen)) {
    connect(&timer_, &QTimer::timeout, this, &ModalWatcher::poll);
    timer_.start(5);
  }
  QList<Seen> seen;

 private:
  void poll() {
    QWidget* w = QApplication::activeModalWidget();
    if (w == nullptr || w->property("watched").toBool()) return;
    w->setProperty("watched", true);
    Seen s;
    s.title = w->windowTitle();
    QAbstractButton* ok = nullptr;
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
      s.kind = "message";
      s.text = box->text();
      ok = box->button(QMessageBox::Ok);
    } else {
      s.kind = qobject_cast<ResultsDialog*>(w) ? "results"
               : qobject_cast<AboutBox*>(w)    ? "about"
                                               : w->metaObject()->className();
      for (auto* edit : w->findChildren<QLineEdit*>()) s.fields[edit->objectName()] = edit->text();
      if (auto* buttons = w->findChild<QDialogButtonBox*>())
        ok = buttons->button(QDialogButtonBox::Ok);
    }
    s.hasOk = ok != nullptr;
    seen << s;
    if (onOpen_) onOpen_(w);
    if (ok != nullptr) {
      ok->click();
    } else if (auto* d = qobject_cast<QDialog*>(w)) {
      d->reject();
    }
  }

  QTimer timer_;
  std::function<void(QWidget*)> onOpen_;
};

// A file chooser that answers with `path` (a null QString: cancelled).
ConverterDialog::FileChooser chooser(const QString& path) {
  return [path](QWidget*, const ConverterSettings&) { return path; };
}

// The convert function injected where only the button wiring is tested.
int convertCalls = 0;
int cursorDuringConvert = -1;
void countConvert(ConverterUi&) {
  ++convertCalls;
  const QCursor* c = QApplication::overrideCursor();
  cursorDuringConvert = c != nullptr ? c->shape() : -1;
}

}  // namespace

class UiTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir work_;
  QString path(const QString& name) const { return work_.path() + "/" + name; }

 private slots:
  void fileDialogFilters_data();
  void fileDialogFilters();
  void titleFieldRefusesMoreThan31Bytes_data();
  void titleFieldRefusesMoreThan31Bytes();
  void startUp_data();
  void startUp();
  void invalidInputNameShowsMessageAndRefreshes_data();
  void invalidInputNameShowsMessageAndRefreshes();
  void plainTextConversionShowsResultsAndKeepsTypedTitle();
  void temporaryTextIsGoneAfterResultsClose();
  void browse();
  void installToggle();
  void keysAndAbout();
  void headlessConvertNeverStartsQt();
  void dialogWithoutDisplayNamesConvert();
};

void UiTest::fileDialogFilters_data() {
  QTest::addColumn<QString>("list");
  QTest::addColumn<QStringList>("filters");
  QTest::newRow("folioforge") << ConverterSettings{}.fileFilter
                              << QStringList{"Rich Text Format (*.rtf)", "HTML (*.html *.htm)",
                                             "Adobe PDF (*.pdf)", "Text (*.txt)"};
  QTest::newRow("blanks around bars")
      << "Rich Text Format (*.rtf) | *.rtf ||" << QStringList{"Rich Text Format (*.rtf)"};
  QTest::newRow("label without its own list")
      << "Books|*.rtf; *.txt||" << QStringList{"Books (*.rtf *.txt)"};
  QTest::newRow("type without patterns skipped")
      << "Empty| |Text (*.txt)|*.txt||" << QStringList{"Text (*.txt)"};
  QTest::newRow("empty") << "" << QStringList{};
}

void UiTest::fileDialogFilters() {
  QFETCH(QString, list);
  QFETCH(QStringList, filters);
  QCOMPARE(::fileDialogFilters(list), filters);
}

void UiTest::titleFieldRefusesMoreThan31Bytes_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("kept");
  QTest::newRow("ASCII") << QString(40, 'x') << QString(31, 'x');
  // Two bytes each in UTF-8: the 16th would make 32 bytes.
  QTest::newRow("two-byte characters") << QString(20, QChar(0xE9)) << QString(15, QChar(0xE9));
  QTest::newRow("fits") << "A Title"
                        << "A Title";
}

void UiTest::titleFieldRefusesMoreThan31Bytes() {
  QFETCH(QString, typed);
  QFETCH(QString, kept);
  ConverterDialog dlg(folioforgeSettings());
  dlg.titleEdit()->clear();
  // Typed one key at a time, each carrying its character (also non-ASCII).
  for (QChar c : typed) {
    QTest::sendKeyEvent(QTest::Click, dlg.titleEdit(), Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
  QCOMPARE(dlg.titleEdit()->text(), kept);
  dlg.readFields();
  QCOMPARE(QString::fromStdString(dlg.fields().title), kept);
  QVERIFY(dlg.fields().title.size() <= 31);
}

void UiTest::startUp_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<bool>("takesCommandLine");
  QTest::addColumn<QString>("input");
  QTest::addColumn<QString>("output");
  QTest::addColumn<QString>("title");
  const QString d = work_.path() + "/start/";
  QTest::newRow("pattern: first match in name order")
      << QStringList{d + "*.rtf"} << true << d + "Alpha Story.rtf" << d + "Alpha Story.pdb"
      << "Alpha Story";
  QTest::newRow("no match: the argument unchanged")
      << QStringList{d + "none*.rtf"} << true << d + "none*.rtf" << d + "none*.pdb"
      << "none*";
  QTest::newRow("second argument ignored") << QStringList{d + "beta.rtf", d + "Alpha Story.rtf"}
                                           << true << d + "beta.rtf" << d + "beta.pdb"
                                           << "beta";
  QTest::newRow("existing name with glob characters taken as it stands")
      << QStringList{d + "book[1].txt"} << true << d + "book[1].txt" << d + "book[1].pdb"
      << "book[1]";
  QTest::newRow("long base name: title cut to 31 bytes")
      << QStringList{d + QString(40, 'n') + ".txt"} << true << d + QString(40, 'n') + ".txt"
      << d + QString(40, 'n') + ".pdb" << QString(31, 'n');
  QTest::newRow("title cut inside a character drops the partial character")
      << QStringList{d + QString(30, 'a') + QChar(0xE9) + ".txt"} << true
      << d + QString(30, 'a') + QChar(0xE9) + ".txt" << d + QString(30, 'a') + QChar(0xE9) + ".pdb"
      << QString(30, 'a');
  QTest::newRow("program without command line") << QStringList{d + "beta.rtf"} << false << ""
                                                << ""
                                                << "";
}

void UiTest::startUp() {
  QFETCH(QStringList, args);
  QFETCH(bool, takesCommandLine);
  QFETCH(QString, input);
  QFETCH(QString, output);
  QFETCH(QString, title);
  const QString d = work_.path() + "/start/";
  for (const QString& name : {QString("beta.rtf"), QString("Alpha Story.rtf"),
                              QString("book[1].txt"), QString("book1.txt")}) {
    QVERIFY(writeFile(d + name, "x"));
  }
  ConversionJob& job = conversionJob();
  job = ConversionJob{};
  ConverterSettings settings = folioforgeSettings();
  settings.takesCommandLine = takesCommandLine;
  ConverterDialog dlg(settings, args);
  QCOMPARE(dlg.inputEdit()->text(), input);
  QCOMPARE(dlg.outputEdit()->text(), output);
  QCOMPARE(dlg.titleEdit()->text(), title);
  QCOMPARE(dlg.userEdit()->text(), QString("Bob"));
  QVERIFY(!dlg.installBox()->isChecked());
  QVERIFY(dlg.outputEdit()->isReadOnly());
  QVERIFY(dlg.userEdit()->isReadOnly());
  QCOMPARE(dlg.windowTitle(), QString("Tamsel Converter"));
  QVERIFY(!dlg.windowIcon().isNull());
}

void UiTest::invalidInputNameShowsMessageAndRefreshes_data() {
  QTest::addColumn<QString>("input");
  QTest::addColumn<QString>("output");  // shown after the refresh
  QTest::addColumn<QString>("title");
  QTest::newRow("empty: the previous names stay") << ""
                                                  << "/earlier/prev.pdb"
                                                  << "prev";
  QTest::newRow("bare pattern") << "*.rtf"
                                << "*.pdb"
                                << "*";
  QTest::newRow("other bare pattern") << "*.htm"
                                      << "*.pdb"
                                      << "*";
}

void UiTest::invalidInputNameShowsMessageAndRefreshes() {
  QFETCH(QString, input);
  QFETCH(QString, output);
  QFETCH(QString, title);
  deriveJobNames("/earlier/prev.txt", nullptr, nullptr);
  ConverterDialog dlg(folioforgeSettings());
  dlg.outputEdit()->setText("stale");
  dlg.inputEdit()->setText(input);
  ModalWatcher watcher;
  QTest::mouseClick(dlg.convertButton(), Qt::LeftButton);
  QCOMPARE(watcher.seen.size(), 1);
  QCOMPARE(watcher.seen[0].kind, QString("message"));
  QCOMPARE(watcher.seen[0].text, QString("Invalid input filename"));
  QVERIFY(watcher.seen[0].hasOk);
  QCOMPARE(dlg.outputEdit()->text(), output);
  QCOMPARE(dlg.titleEdit()->text(), title);
  QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void UiTest::plainTextConversionShowsResultsAndKeepsTypedTitle() {
  const QString book = path("convert/book.txt");
  QVERIFY(writeFile(book, QByteArray(1536, 'a')));
  ConverterDialog dlg(folioforgeSettings());
  dlg.setFileChooser(chooser(book));
  dlg.browse();
  QCOMPARE(dlg.titleEdit()->text(), QString("book"));
  dlg.titleEdit()->setText("My Own Title");

  bool normalCursorInResults = false;
  ModalWatcher watcher(
      [&](QWidget*) { normalCursorInResults = QApplication::overrideCursor() == nullptr; });
  dlg.convertButton()->click();
  QCOMPARE(watcher.seen.size(), 1);
  const Seen& r = watcher.seen[0];
  QCOMPARE(r.kind, QString("results"));
  QCOMPARE(r.title, QString("Conversion Results"));
  QVERIFY(r.hasOk);
  const QString pdb = path("convert/book.pdb");
  const QString pdbKb = QString::number(QFileInfo(pdb).size() / 1024.0, 'f', 1);
  const QMap<QString, QString> expected = {{"inputPath", book},    {"inputSize", "1.5"},
                                           {"tempTextPath", book}, {"tempTextSize", "1.5"},
                                           {"outputPath", pdb},    {"outputSize", pdbKb}};
  QCOMPARE(r.fields, expected);
  QVERIFY(normalCursorInResults);
  QCOMPARE(QApplication::overrideCursor(), nullptr);

  // The typed title went into the database and survives in the field; the
  // plain-text input is its own temporary text and is kept.
  QCOMPARE(readFile(pdb).left(13), QByteArray("My Own Title\0", 13));
  QCOMPARE(dlg.titleEdit()->text(), QString("My Own Title"));
  QCOMPARE(dlg.outputEdit()->text(), pdb);
  QVERIFY(QFile::exists(book));

  // Browsing resets the title to the file's base name.
  const QString other = path("convert/Other Book.txt");
  QVERIFY(writeFile(other, "text"));
  dlg.setFileChooser(chooser(other));
  dlg.browse();
  QCOMPARE(dlg.titleEdit()->text(), QString("Other Book"));
  QCOMPARE(dlg.outputEdit()->text(), path("convert/Other Book.pdb"));
}

void UiTest::temporaryTextIsGoneAfterResultsClose() {
  const QString pdf = path("pdf/lighthouse.pdf");
  QVERIFY(writeFile(pdf, readFile(TAMSEL_SOURCE_DIR "/examples/lighthouse-log.pdf")));
  ConverterDialog dlg(folioforgeSettings(), {pdf});
  bool tempExistedDuringResults = false;
  QString tempPath;
  ModalWatcher watcher([&](QWidget* w) {
    if (auto* edit = w->findChild<QLineEdit*>("tempTextPath")) {
      tempPath = edit->text();
      tempExistedDuringResults = QFile::exists(tempPath);
    }
  });
  dlg.convertButton()->click();
  QCOMPARE(watcher.seen.size(), 1);
  QCOMPARE(watcher.seen[0].kind, QString("results"));
  QCOMPARE(tempPath, path("pdf/lighthouse.txt"));
  QVERIFY(tempExistedDuringResults);
  QVERIFY(!QFile::exists(tempPath));
  QVERIFY(QFile::exists(path("pdf/lighthouse.pdb")));
  QVERIFY(QFile::exists(pdf));
}

void UiTest::browse() {
  const QString book = path("browse/novel.rtf");
  QVERIFY(writeFile(book, "{\\rtf1 x}"));
  ConverterDialog dlg(folioforgeSettings());

  // Cancelled: nothing changes.
  dlg.fields().inputName = "kept.rtf";
  dlg.setFileChooser(chooser(QString()));
  dlg.browse();
  QCOMPARE(dlg.fields().inputName, std::string("kept.rtf"));

  // The bare pattern puts the complaint into the output name.
  dlg.setFileChooser(chooser("*.rtf"));
  dlg.browse();
  QCOMPARE(dlg.inputEdit()->text(), QString("*.rtf"));
  QCOMPARE(dlg.outputEdit()->text(), QString("Invalid input filename"));

  // With the install box on, the output lies in the user's Install
  // directory at once; without it, beside the input.
  dlg.installBox()->click();
  QVERIFY(dlg.fields().installToHotSync);
  dlg.setFileChooser(chooser(book));
  dlg.browse();
  QCOMPARE(dlg.inputEdit()->text(), book);
  QCOMPARE(dlg.outputEdit()->text(), installDir() + "novel.pdb");
  QCOMPARE(dlg.titleEdit()->text(), QString("novel"));
  dlg.installBox()->click();
  QCOMPARE(dlg.outputEdit()->text(), path("browse/novel.pdb"));
}

void UiTest::installToggle() {
  ConverterDialog dlg(folioforgeSettings());
  // A typed input and title are read first; the title stays as typed and
  // names the job.
  dlg.inputEdit()->setText(path("toggle/story.html"));
  dlg.titleEdit()->setText("Typed");
  dlg.installBox()->click();
  QCOMPARE(dlg.outputEdit()->text(), installDir() + "story.pdb");
  QCOMPARE(dlg.titleEdit()->text(), QString("Typed"));
  QCOMPARE(QString::fromStdString(conversionJob().title), QString("Typed"));
  dlg.installBox()->click();
  QCOMPARE(dlg.outputEdit()->text(), path("toggle/story.pdb"));

  // With an empty input the job keeps the previous names, and the output
  // field shows the previous output.
  dlg.inputEdit()->clear();
  dlg.installBox()->click();
  QCOMPARE(dlg.outputEdit()->text(), path("toggle/story.pdb"));
  QVERIFY(dlg.installBox()->isChecked());
}

void UiTest::keysAndAbout() {
  ConverterSettings settings = folioforgeSettings();
  settings.convert = countConvert;
  settings.caption = "Inkbinder Converter";
  settings.browseLabel = "Input RTF File";
  settings.aboutEntry = "&About Inkbinder...";
  settings.aboutCaption = "About Inkbinder";
  ConverterDialog dlg(settings);
  QCOMPARE(dlg.windowTitle(), QString("Inkbinder Converter"));
  QCOMPARE(dlg.browseButton()->text(), QString("Input RTF File"));
  QCOMPARE(dlg.aboutAction()->text(), QString("&About Inkbinder..."));
  QVERIFY(dlg.actions().contains(dlg.aboutAction()));
  QCOMPARE(dlg.contextMenuPolicy(), Qt::ActionsContextMenu);
  dlg.show();
  dlg.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&dlg));

  // Enter in the input field presses Convert, with the wait cursor on.
  convertCalls = 0;
  QTest::keyClick(dlg.inputEdit(), Qt::Key_Return);
  QCOMPARE(convertCalls, 1);
  QCOMPARE(cursorDuringConvert, int(Qt::WaitCursor));
  QCOMPARE(QApplication::overrideCursor(), nullptr);

  {
    ModalWatcher watcher;
    QTest::keyClick(&dlg, Qt::Key_F1);
    QCOMPARE(watcher.seen.size(), 1);
    QCOMPARE(watcher.seen[0].kind, QString("about"));
    QCOMPARE(watcher.seen[0].title, QString("About Inkbinder"));
  }

  // Escape closes the dialog, as Exit does.
  QTest::keyClick(&dlg, Qt::Key_Escape);
  QVERIFY(!dlg.isVisible());
  QCOMPARE(dlg.result(), int(QDialog::Rejected));
  dlg.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dlg));
  dlg.exitButton()->click();
  QVERIFY(!dlg.isVisible());
  QCOMPARE(convertCalls, 1);

  // A program without an About entry has none.
  settings.aboutEntry.clear();
  ConverterDialog plain(settings);
  QCOMPARE(plain.aboutAction(), nullptr);
  QVERIFY(plain.actions().isEmpty());
}

namespace {

// The environment of a machine without any display.
QProcessEnvironment noDisplayEnvironment(const QString& home) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  env.remove("QT_QPA_PLATFORM");
  env.insert("TAMSEL_HOME", home);
  env.insert("RTFLIBDIR", TAMSEL_SOURCE_DIR "/data");
  return env;
}

struct Run {
  int status = -1;
  QByteArray out, err;
};

Run runFolioforge(const QProcessEnvironment& env, const QStringList& args) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(TAMSEL_BIN_DIR "/folioforge", args);
  Run r;
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) return r;
  r.status = p.exitCode();
  r.out = p.readAllStandardOutput();
  r.err = p.readAllStandardError();
  return r;
}

}  // namespace

void UiTest::headlessConvertNeverStartsQt() {
  // A platform that cannot load: a QApplication would abort the program, and
  // plugin debugging would report any plugin that is loaded.
  QProcessEnvironment env = noDisplayEnvironment(path("headless/home"));
  env.insert("QT_QPA_PLATFORM", "no-such-platform");
  env.insert("QT_DEBUG_PLUGINS", "1");
  const QString book = path("headless/book.txt");
  QVERIFY(writeFile(book, "Some text.\n"));
  const Run r = runFolioforge(env, {"--convert", book});
  QCOMPARE(r.err, QByteArray());
  QCOMPARE(r.status, 0);
  QVERIFY2(r.out.startsWith("Input: " + book.toUtf8() + " ("), r.out.constData());
  QCOMPARE(r.out.count('\n'), 3);
  QVERIFY(QFile::exists(path("headless/book.pdb")));
}

void UiTest::dialogWithoutDisplayNamesConvert() {
  const QProcessEnvironment env = noDisplayEnvironment(path("nodisplay/home"));
  for (const QStringList& args : {QStringList{}, QStringList{"book.rtf"}}) {
    const Run r = runFolioforge(env, args);
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains("--convert"), r.err.constData());
    QVERIFY2(!r.err.contains("platform plugin"), r.err.constData());
    QCOMPARE(r.out, QByteArray());
  }
}

int main(int argc, char** argv) {
  // A fresh home for the registry and the Palm desktop of this run.
  QTemporaryDir home;
  if (!home.isValid()) return 1;
  homeDir = home.path();
  qputenv("TAMSEL_HOME", QFile::encodeName(homeDir));
  if (qEnvironmentVariableIsEmpty("RTFLIBDIR")) qputenv("RTFLIBDIR", TAMSEL_SOURCE_DIR "/data");
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!writeHotSyncFixture(homeDir)) return 1;

  QApplication app(argc, argv);
  UiTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "ui_test.moc"
