// The converter dialog: controls, the copies between controls and members,
// and the actions behind the buttons.
#include "ui/converter_dialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValidator>

#include "convert/job.h"
#include "hotsync/hotsync.h"
#include "platform/system.h"
#include "ui/about_box.h"
#include "ui/icon.h"
#include "ui/results_dialog.h"

namespace {

constexpr const char* kInvalidName = "Invalid input filename";

// Paths are bytes on Linux; Qt decodes and encodes them with the locale's
// file-name codec, so any name the file system holds round-trips.
QString pathText(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}
std::string pathBytes(const QString& text) { return QFile::encodeName(text).toStdString(); }

// The title is UTF-8 text of at most kMaxTitleLength bytes. A title cut from
// a longer file name may end inside a multi-byte character; that partial
// character is dropped rather than shown (and read back) as U+FFFD.
QString titleText(const std::string& title) {
  std::size_t end = title.size();
  std::size_t lead = end;
  while (lead > 0 && (static_cast<unsigned char>(title[lead - 1]) & 0xC0) == 0x80 &&
         end - lead < 3) {
    --lead;
  }
  if (lead > 0) {
    const unsigned char c = static_cast<unsigned char>(title[lead - 1]);
    const std::size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (need > 1 && end - (lead - 1) < need) end = lead - 1;
  }
  return QString::fromUtf8(title.data(), static_cast<qsizetype>(end));
}

// Refuses an edit that would make the title longer than the database's name
// field holds, counted in UTF-8 bytes.
class TitleValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int&) const override {
    return static_cast<std::size_t>(input.toUtf8().size()) <= kMaxTitleLength ? Acceptable
                                                                              : Invalid;
  }
};

// A wait cursor while a conversion runs; modal boxes opened during it show
// the normal cursor.
class BusyCursor {
 public:
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

class NormalCursor {
 public:
  NormalCursor() : busy_(QApplication::overrideCursor() != nullptr) {
    if (busy_) QApplication::restoreOverrideCursor();
  }
  ~NormalCursor() {
    if (busy_) QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  NormalCursor(const NormalCursor&) = delete;
  NormalCursor& operator=(const NormalCursor&) = delete;

 private:
  bool busy_;
};

// The input name for a command-line argument: the argument itself when it
// names a file as it stands (a name may hold glob characters), else its
// first match as a pattern, else the argument unchanged.
std::string commandLineInput(const std::string& argument) {
  if (argument.empty() || platform::fileExists(argument.c_str())) return argument;
  std::string found = platform::findFirstFile(argument.c_str());
  return found.empty() ? argument : found;
}

}  // namespace

QStringList fileDialogFilters(const QString& filterList) {
  const QStringList parts = filterList.split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString label = parts[i].trimmed();
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& p : patterns) p = p.trimmed();
    patterns.removeAll(QString());
    if (label.isEmpty() || patterns.isEmpty()) continue;
    const qsizetype open = label.lastIndexOf(QLatin1Char('('));
    if (open >= 0 && label.endsWith(QLatin1Char(')'))) label = label.left(open).trimmed();
    filters << label + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return filters;
}

QString chooseInputFile(QWidget* parent, const ConverterSettings& settings) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters(fileDialogFilters(settings.fileFilter));
  dialog.setDefaultSuffix(QStringLiteral("rtf"));
  dialog.selectFile(QStringLiteral("*.rtf"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

ConverterDialog::ConverterDialog(const ConverterSettings& settings, const QStringList& commandLine,
                                 QWidget* parent)
    : QDialog(parent), settings_(settings), chooser_(chooseInputFile) {
  // Start-up: the first command-line argument names the input; the
  // conversion itself waits for the Convert button.
  if (settings_.takesCommandLine && !commandLine.isEmpty()) {
    fields_.inputName = commandLineInput(pathBytes(commandLine.constFirst()));
    deriveJobNames(fields_.inputName.c_str(), nullptr, nullptr);
    fields_.outputName = conversionJob().outputPath;
    fields_.title = conversionJob().title;
  }
  const char* user = hotSyncLastUserName();
  fields_.hotSyncUser = user != nullptr ? user : "";
  fields_.installToHotSync = false;

  buildControls();
  refreshFields();
  inputEdit_->setFocus();
}

ConverterDialog::~ConverterDialog() = default;

void ConverterDialog::buildControls() {
  setWindowTitle(settings_.caption);
  setWindowIcon(applicationIcon());
  // The dialog is the program's main window: it can be minimised.
  setWindowFlag(Qt::WindowMinimizeButtonHint, true);

  browseButton_ = new QPushButton(settings_.browseLabel, this);
  browseButton_->setAutoDefault(false);
  inputEdit_ = new QLineEdit(this);
  inputEdit_->setMinimumWidth(360);
  outputEdit_ = new QLineEdit(this);
  outputEdit_->setReadOnly(true);
  titleEdit_ = new QLineEdit(this);
  titleEdit_->setMaxLength(static_cast<int>(kMaxTitleLength));
  titleEdit_->setValidator(new TitleValidator(titleEdit_));
  installBox_ =
      new QCheckBox(QStringLiteral("Install output in HotSync directory for user:"), this);
  userEdit_ = new QLineEdit(this);
  userEdit_->setReadOnly(true);
  auto* note = new QLabel(QStringLiteral("(Also, sets HotSync install flag in registry)"), this);
  convertButton_ = new QPushButton(QStringLiteral("Convert"), this);
  convertButton_->setDefault(true);
  exitButton_ = new QPushButton(QStringLiteral("Exit"), this);
  exitButton_->setAutoDefault(false);

  auto* outputLabel = new QLabel(QStringLiteral("Output:"), this);
  outputLabel->setBuddy(outputEdit_);
  auto* titleLabel = new QLabel(QStringLiteral("Title:"), this);
  titleLabel->setBuddy(titleEdit_);

  auto* grid = new QGridLayout;
  grid->addWidget(browseButton_, 0, 0);
  grid->addWidget(inputEdit_, 0, 1, 1, 2);
  grid->addWidget(outputLabel, 1, 0);
  grid->addWidget(outputEdit_, 1, 1, 1, 2);
  grid->addWidget(titleLabel, 2, 0);
  grid->addWidget(titleEdit_, 2, 1, 1, 2);
  grid->addWidget(installBox_, 3, 0, 1, 2);
  grid->addWidget(userEdit_, 3, 2);
  grid->addWidget(note, 4, 0, 1, 3);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(2, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(convertButton_);
  buttons->addWidget(exitButton_);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addSpacing(6);
  layout->addLayout(buttons);

  setTabOrder(inputEdit_, browseButton_);
  setTabOrder(browseButton_, outputEdit_);
  setTabOrder(outputEdit_, titleEdit_);
  setTabOrder(titleEdit_, installBox_);
  setTabOrder(installBox_, userEdit_);
  setTabOrder(userEdit_, convertButton_);
  setTabOrder(convertButton_, exitButton_);

  connect(convertButton_, &QPushButton::clicked, this, &ConverterDialog::convert);
  connect(exitButton_, &QPushButton::clicked, this, &QDialog::reject);
  connect(browseButton_, &QPushButton::clicked, this, &ConverterDialog::browse);
  connect(installBox_, &QCheckBox::clicked, this, &ConverterDialog::toggleInstall);

  // Linux window managers keep their window menus to themselves, so the
  // About entry sits on the dialog's context menu and on F1.
  if (!settings_.aboutEntry.isEmpty()) {
    aboutAction_ = new QAction(settings_.aboutEntry, this);
    aboutAction_->setShortcut(QKeySequence(Qt::Key_F1));
    aboutAction_->setShortcutContext(Qt::WindowShortcut);
    connect(aboutAction_, &QAction::triggered, this, &ConverterDialog::showAbout);
    addAction(aboutAction_);
    setContextMenuPolicy(Qt::ActionsContextMenu);
  }
}

void ConverterDialog::readFields() {
  fields_.inputName = pathBytes(inputEdit_->text());
  fields_.outputName = pathBytes(outputEdit_->text());
  fields_.title = titleEdit_->text().toUtf8().toStdString();
  if (fields_.title.size() > kMaxTitleLength) fields_.title.resize(kMaxTitleLength);
  fields_.hotSyncUser = userEdit_->text().toStdString();
  fields_.installToHotSync = installBox_->isChecked();
}

void ConverterDialog::refreshFields() {
  inputEdit_->setText(pathText(fields_.inputName));
  outputEdit_->setText(pathText(fields_.outputName));
  titleEdit_->setText(titleText(fields_.title));
  userEdit_->setText(QString::fromStdString(fields_.hotSyncUser));
  installBox_->setChecked(fields_.installToHotSync);
}

void ConverterDialog::showMessage(const char* text) {
  NormalCursor normal;
  QMessageBox box(QMessageBox::Warning, settings_.caption, QString::fromLocal8Bit(text),
                  QMessageBox::Ok, this);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void ConverterDialog::showResults(const ConversionResults& results) {
  NormalCursor normal;
  ResultsDialog dialog(this);
  dialog.setResults(results);
  dialog.exec();
}

void ConverterDialog::convert() {
  if (settings_.convert == nullptr) return;
  BusyCursor busy;
  settings_.convert(*this);
}

void ConverterDialog::browse() {
  const QString chosen = chooser_ ? chooser_(this, settings_) : QString();
  if (chosen.isNull()) return;
  fields_.inputName = pathBytes(chosen);
  if (fields_.inputName == "*.rtf") {
    fields_.outputName = kInvalidName;
    refreshFields();
    return;
  }
  const char* installDir = fields_.installToHotSync ? hotSyncInstallDirectory() : nullptr;
  deriveJobNames(fields_.inputName.c_str(), installDir, nullptr);
  fields_.outputName = conversionJob().outputPath;
  fields_.title = conversionJob().title;
  refreshFields();
}

void ConverterDialog::toggleInstall() {
  readFields();
  const char* installDir = fields_.installToHotSync ? hotSyncInstallDirectory() : nullptr;
  const char* titleOverride = fields_.title.empty() ? nullptr : fields_.title.c_str();
  deriveJobNames(fields_.inputName.c_str(), installDir, titleOverride);
  fields_.outputName = conversionJob().outputPath;
  refreshFields();
}

void ConverterDialog::showAbout() {
  AboutBox box(settings_, this);
  box.exec();
}
