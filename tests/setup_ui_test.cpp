// Tests of the setup window on the offscreen Qt platform: its title and
// menus, the About box from the menu and from Alt+? and Alt+/, the PATH line
// appended once however many windows and events there are, and the registry
// value written again at every repaint.
//
// The PATH line is appended once per process, so main() gives the whole run
// one fresh TAMSEL_HOME and a fresh current directory before any window
// exists.
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cstdint>
#include <functional>

#include "platform/registry.h"
#include "setup/setup.h"
#include "setup/setup_window.h"

namespace {

QString homeDir;  // TAMSEL_HOME of this run
QString workDir;  // the current directory of this run

QByteArray autoexec() {
  QFile f(homeDir + "/drive_c/AUTOEXEC.BAT");
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QByteArray registryDirectory() {
  platform::RegKey key = nullptr;
  if (platform::regOpenKey("Software\\Tamsel", &key) != platform::kRegOk) return "<missing>";
  unsigned char buf[4096];
  uint32_t size = sizeof buf;
  const long r = platform::regQueryValue(key, "Directory", nullptr, buf, &size);
  platform::regCloseKey(key);
  if (r != platform::kRegOk || size == 0) return "<missing>";
  return QByteArray(reinterpret_cast<const char*>(buf), size - 1);
}

// Waits for the next modal box, records its title and texts, lets `close`
// end it, and records the code it ended with.
struct AboutSeen {
  QString title;
  QStringList texts;
  int code = -1;
};

void watchNextModal(AboutSeen* seen, std::function<void(QDialog*)> close) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, seen, close] {
    auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    timer->stop();
    timer->deleteLater();
    seen->title = box->windowTitle();
    for (QLabel* label : box->findChildren<QLabel*>()) {
      if (!label->text().isEmpty()) seen->texts << label->text();
    }
    QObject::connect(box, &QDialog::finished, [seen](int code) { seen->code = code; });
    close(box);
  });
  timer->start(5);
}

void clickOk(QDialog* box) {
  box->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}
void pressEscape(QDialog* box) { QTest::keyClick(box, Qt::Key_Escape); }

}  // namespace

class SetupUiTest : public QObject {
  Q_OBJECT

 private slots:
  void titleAndMenus();
  void aboutBox_data();
  void aboutBox();
  void pathLineOnceAndRegistryAtEveryRepaint();
  void exitClosesTheWindow();
};

void SetupUiTest::titleAndMenus() {
  SetupWindow window;
  QCOMPARE(window.windowTitle(), QString("Setup"));
  const QList<QAction*> menus = window.menuBar()->actions();
  QCOMPARE(menus.size(), 2);
  QCOMPARE(menus[0]->text(), QString("&File"));
  QCOMPARE(menus[1]->text(), QString("&Help"));
  QCOMPARE(menus[0]->menu()->actions(), QList<QAction*>{window.exitAction()});
  QCOMPARE(menus[1]->menu()->actions(), QList<QAction*>{window.aboutAction()});
  QCOMPARE(window.exitAction()->text(), QString("E&xit"));
  QCOMPARE(window.aboutAction()->text(), QString("&About ..."));
  QCOMPARE(window.aboutAction()->shortcuts(),
           (QList<QKeySequence>{QKeySequence(Qt::ALT | Qt::Key_Question),
                                QKeySequence(Qt::ALT | Qt::Key_Slash)}));
  QVERIFY(!window.windowIcon().isNull());
}

void SetupUiTest::aboutBox_data() {
  QTest::addColumn<QString>("how");
  QTest::addColumn<bool>("escape");
  QTest::addColumn<int>("code");
  QTest::newRow("menu, OK") << "menu" << false << 1;
  QTest::newRow("Alt+?, OK") << "alt-question" << false << 1;
  QTest::newRow("Alt+/, Escape") << "alt-slash" << true << 2;
}

void SetupUiTest::aboutBox() {
  QFETCH(QString, how);
  QFETCH(bool, escape);
  QFETCH(int, code);
  SetupWindow window;
  window.show();
  window.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&window));

  AboutSeen seen;
  watchNextModal(&seen, escape ? pressEscape : clickOk);
  if (how == "menu") {
    window.aboutAction()->trigger();
  } else if (how == "alt-question") {
    QTest::keyClick(&window, Qt::Key_Question, Qt::AltModifier);
  } else {
    QTest::keyClick(&window, Qt::Key_Slash, Qt::AltModifier);
  }
  QCOMPARE(seen.title, QString("About"));
  QVERIFY(seen.texts.contains("Setup for the Tamsel Converters Version 1.0"));
  QCOMPARE(seen.texts.size(), 2);
  QCOMPARE(seen.code, code);
  QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void SetupUiTest::pathLineOnceAndRegistryAtEveryRepaint() {
  const QByteArray dir = QFile::encodeName(workDir);
  const QByteArray line = "set PATH=%PATH%;" + dir + "\n";
  {
    SetupWindow first;
    first.show();
    QVERIFY(QTest::qWaitForWindowExposed(&first));
    QTRY_VERIFY(first.textView()->paintCount() > 0);
    QCOMPARE(first.textView()->text(), "Setup Succeeded: " + workDir);
    QCOMPARE(registryDirectory(), dir);

    // Something else changes the value; the next repaint writes it again
    // and shows the same text.
    QVERIFY(writeRegistryValue("Software\\Tamsel", "Directory", "/elsewhere") == 0);
    QCOMPARE(registryDirectory(), QByteArray("/elsewhere"));
    const int painted = first.textView()->paintCount();
    first.textView()->repaint();
    QCOMPARE(first.textView()->paintCount(), painted + 1);
    QCOMPARE(registryDirectory(), dir);
    QCOMPARE(first.textView()->text(), "Setup Succeeded: " + workDir);

    // A resize repaints too.
    first.resize(first.width() + 40, first.height() + 30);
    QTRY_VERIFY(first.textView()->paintCount() > painted + 1);
  }
  // However many windows and events this run had, one line was appended.
  SetupWindow second;
  second.show();
  QVERIFY(QTest::qWaitForWindowExposed(&second));
  QCOMPARE(autoexec(), line);
  QVERIFY(setupPathLineAppended());
}

void SetupUiTest::exitClosesTheWindow() {
  SetupWindow window;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  window.exitAction()->trigger();
  QVERIFY(!window.isVisible());
}

int main(int argc, char** argv) {
  QTemporaryDir home, work;
  if (!home.isValid() || !work.isValid()) return 1;
  homeDir = home.path();
  workDir = QDir(work.path()).canonicalPath();
  qputenv("TAMSEL_HOME", QFile::encodeName(homeDir));
  if (!QDir::setCurrent(workDir)) return 1;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

  QApplication app(argc, argv);
  SetupUiTest test;
  const int status = QTest::qExec(&test, argc, argv);
  QDir::setCurrent(QDir::tempPath());
  return status;
}

#include "setup_ui_test.moc"
