// The results dialog: three rows of label, path, size and unit.
#include "ui/results_dialog.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLineEdit* readOnlyField(const char* name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  // The object name lets callers find each field with findChild by the names the header lists.
  edit->setObjectName(QLatin1String(name));
  edit->setReadOnly(true);
  return edit;
}

// Path bytes are decoded with Qt's locale file-name codec, as the converter dialog does.
QString pathText(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}

void showPath(QLineEdit* edit, const std::string& path) {
  edit->setText(pathText(path));
  // Cursor at 0 so a path longer than the field shows its start, not its end; the tooltip carries
  // the whole text.
  edit->setCursorPosition(0);
  edit->setToolTip(edit->text());
}

}  // namespace

// Every field is parented to this dialog, which therefore owns and deletes it.
ResultsDialog::ResultsDialog(QWidget* parent)
    : QDialog(parent),
      inputPath_(readOnlyField("inputPath", this)),
      inputSize_(readOnlyField("inputSize", this)),
      tempTextPath_(readOnlyField("tempTextPath", this)),
      tempTextSize_(readOnlyField("tempTextSize", this)),
      outputPath_(readOnlyField("outputPath", this)),
      outputSize_(readOnlyField("outputSize", this)) {
  setWindowTitle(QStringLiteral("Conversion Results"));

  struct Row {
    const char* label;
    QLineEdit* path;
    QLineEdit* size;
  };
  // Each row gives grid row r (0, 1, 2) its label, path field and size field.
  const Row rows[] = {{"Input", inputPath_, inputSize_},
                      {"Temporary Text", tempTextPath_, tempTextSize_},
                      {"Output", outputPath_, outputSize_}};
  auto* grid = new QGridLayout;
  int r = 0;
  for (const Row& row : rows) {
    auto* label = new QLabel(QLatin1String(row.label), this);
    label->setBuddy(row.path);
    row.path->setMinimumWidth(360);
    row.size->setAlignment(Qt::AlignRight);
    // Caps the size field at ten '0' digits of its font; with a 7-pixel '0' that is 70 pixels.
    row.size->setMaximumWidth(row.size->fontMetrics().horizontalAdvance(QStringLiteral("0")) * 10);
    grid->addWidget(label, r, 0);
    grid->addWidget(row.path, r, 1);
    grid->addWidget(row.size, r, 2);
    // Column 3 is always the unit "KB"; the size texts themselves are shown unconverted.
    grid->addWidget(new QLabel(QStringLiteral("KB"), this), r, 3);
    ++r;
  }
  // Only the path column takes extra width, so widening the dialog widens the paths.
  grid->setColumnStretch(1, 1);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(buttons);
}

// Overwrites all six texts each call, so an empty string in the results clears its field.
void ResultsDialog::setResults(const ConversionResults& results) {
  showPath(inputPath_, results.inputPath);
  inputSize_->setText(QString::fromStdString(results.inputSize));
  showPath(tempTextPath_, results.tempTextPath);
  tempTextSize_->setText(QString::fromStdString(results.tempTextSize));
  showPath(outputPath_, results.outputPath);
  outputSize_->setText(QString::fromStdString(results.outputSize));
}
