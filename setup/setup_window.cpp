// The setup window, its text view and its About box.
#include "setup/setup_window.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "setup/setup.h"

namespace {

// A folder with a check mark: the library directory, recorded.
QPixmap paintIcon(int size) {
  // Drawn at the requested size with every coordinate a fraction of s, so the 32 and 16 pixel
  // icons come from one drawing; the transparent fill keeps everything outside the folder
  // see-through.
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  // The outline width follows the size: s / 16 is 2 pixels at 32 and 1 pixel at 16.
  p.setPen(QPen(QColor(0x6b, 0x4c, 0x12), s / 16.0));
  p.setBrush(QColor(0xe8, 0xb8, 0x4a));
  QPainterPath folder;
  folder.moveTo(s * 0.06, s * 0.22);
  folder.lineTo(s * 0.40, s * 0.22);
  folder.lineTo(s * 0.48, s * 0.32);
  folder.lineTo(s * 0.94, s * 0.32);
  folder.lineTo(s * 0.94, s * 0.86);
  folder.lineTo(s * 0.06, s * 0.86);
  folder.closeSubpath();
  p.drawPath(folder);
  // The tick's pen is twice the outline's width (4 pixels at size 32), and NoBrush keeps the open
  // tick path from being filled with the folder colour.
  p.setPen(QPen(QColor(0x1d, 0x6b, 0x2a), s / 8.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  QPainterPath tick;
  tick.moveTo(s * 0.30, s * 0.58);
  tick.lineTo(s * 0.46, s * 0.74);
  tick.lineTo(s * 0.74, s * 0.44);
  p.drawPath(tick);
  return pixmap;
}

}  // namespace

QIcon setupIcon() {
  QIcon icon;
  // Both sizes go into one QIcon so Qt can pick the one nearest the size it draws; the About box
  // asks for 32.
  icon.addPixmap(paintIcon(32));
  icon.addPixmap(paintIcon(16));
  return icon;
}

SetupAboutBox::SetupAboutBox(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("About"));
  auto* iconLabel = new QLabel(this);
  iconLabel->setPixmap(setupIcon().pixmap(32, 32));
  iconLabel->setAlignment(Qt::AlignTop);
  auto* lines = new QVBoxLayout;
  lines->addWidget(new QLabel(QStringLiteral("Setup for the Tamsel Converters Version 1.0"), this));
  lines->addWidget(new QLabel(
      QStringLiteral("Records this directory as the converters' library directory."), this));
  auto* row = new QHBoxLayout;
  row->addWidget(iconLabel);
  row->addLayout(lines);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  // OK ends the box with its command (1), Escape with Cancel's (2).
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { done(1); });
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(buttons);
}

// Overriding reject replaces QDialog's own rejected result, so Escape and the close button end
// exec() with 2, next to OK's 1.
void SetupAboutBox::reject() { done(2); }

SetupTextView::SetupTextView(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Window);
}

// Each paint queries the directory (appending the PATH line if it is still missing), writes the
// registry value and only then draws, so text_ and paintCount_ always describe the latest registry
// write; nothing is kept from an earlier paint.
void SetupTextView::paintEvent(QPaintEvent*) {
  const std::string directory = setupOnMessage();
  // setupPaintText gives a std::string in the local 8-bit encoding; fromLocal8Bit turns it into
  // the QString that drawText takes.
  text_ = QString::fromLocal8Bit(setupPaintText(directory).c_str());
  ++paintCount_;
  QPainter p(this);
  p.drawText(rect(), Qt::AlignLeft | Qt::AlignTop, text_);
}

// The PATH line is appended before the menus and view exist, so it happens even if the window
// never paints; setupOnMessage itself keeps it to one append per process.
SetupWindow::SetupWindow(QWidget* parent) : QMainWindow(parent) {
  // The first thing the window does is append the PATH line.
  setupOnMessage();
  setObjectName(QStringLiteral("SETUP"));
  setWindowTitle(QStringLiteral("Setup"));
  setWindowIcon(setupIcon());

  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  exitAction_ = file->addAction(QStringLiteral("E&xit"));
  connect(exitAction_, &QAction::triggered, this, &QWidget::close);

  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  aboutAction_ = help->addAction(QStringLiteral("&About ..."));
  aboutAction_->setShortcuts(
      {QKeySequence(Qt::ALT | Qt::Key_Question), QKeySequence(Qt::ALT | Qt::Key_Slash)});
  // The accelerators work wherever the focus is in the window.
  aboutAction_->setShortcutContext(Qt::WindowShortcut);
  // Adding the action to the window as well as to the menu lets its shortcuts fire while the menu
  // is closed.
  addAction(aboutAction_);
  connect(aboutAction_, &QAction::triggered, this, &SetupWindow::showAbout);

  view_ = new SetupTextView(this);
  setCentralWidget(view_);
  resize(520, 240);
}

int SetupWindow::showAbout() {
  // The box lives on the stack only for this call; exec() runs a modal loop and returns the value
  // passed to done(), 1 or 2.
  SetupAboutBox box(this);
  return box.exec();
}

// Once the flag is set, all this adds to an event is the check; the event is always passed on to
// QMainWindow so menus, painting and closing behave as usual.
bool SetupWindow::event(QEvent* event) {
  // Until the PATH line is in place, every event tries again.
  if (!setupPathLineAppended()) setupOnMessage();
  return QMainWindow::event(event);
}
