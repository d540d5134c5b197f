// The About box: icon on the left, the program's lines on the right, OK below.
#include "ui/about_box.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/converter_dialog.h"
#include "ui/icon.h"

// The icon pixmap and window icon come from applicationIcon(), whose painting needs a
// QGuiApplication to exist before this box is built.
AboutBox::AboutBox(const ConverterSettings& settings, QWidget* parent) : QDialog(parent) {
  setWindowTitle(settings.aboutCaption);
  setWindowIcon(applicationIcon());

  auto* icon = new QLabel(this);
  icon->setPixmap(applicationIcon().pixmap(64, 64));
  icon->setAlignment(Qt::AlignTop);

  auto* lines = new QVBoxLayout;
  for (const QString& line : settings.aboutLines) {
    auto* label = new QLabel(line, this);
    // Plain text, so a line that looks like HTML is shown literally rather than rendered.
    label->setTextFormat(Qt::PlainText);
    lines->addWidget(label);
  }
  // Keeps the lines at the top when the 64-pixel icon is taller than the text.
  lines->addStretch(1);

  auto* top = new QHBoxLayout;
  top->addWidget(icon);
  top->addSpacing(12);
  // Stretch factor 1 gives all extra width to the text column; the icon keeps its size.
  top->addLayout(lines, 1);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(buttons);
}
