// The main dialog of a converter program: the input name with its browse
// button, the database name it will produce, the title, the HotSync option
// and the Convert and Exit buttons. It is the Qt side of `ConverterUi`: the
// members in `fields()` are copied to the controls only by refreshFields()
// and back only by readFields(), so every action sees exactly what the last
// read or action left in them.
#ifndef TAMSEL_UI_CONVERTER_DIALOG_H_
#define TAMSEL_UI_CONVERTER_DIALOG_H_

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>

#include "convert/driver.h"

class QAction;
class QCheckBox;
class QLineEdit;
class QPushButton;

// The texts and choices that tell one converter program from another. The
// defaults are folioforge's; another program passes its own.
struct ConverterSettings {
  QString caption = QStringLiteral("Tamsel Converter");
  QString browseLabel = QStringLiteral("Input File");
  // The About entry of the dialog's menu (F1 and the context menu); empty:
  // no About entry.
  QString aboutEntry = QStringLiteral("&About Tamsel Converter...");
  QString aboutCaption = QStringLiteral("About Tamsel Converter");
  // The About box's lines of text below its icon.
  QStringList aboutLines = {
      QStringLiteral("Tamsel Converter Version 1.0"),
      QStringLiteral("Turns RTF, HTML, PDF and text files into PalmDOC e-books.")};
  // The file-open dialog's types as "label|patterns|label|patterns||", with
  // the patterns of one type separated by ';'.
  QString fileFilter = QStringLiteral(
      "Rich Text Format (*.rtf)|*.rtf|HTML (*.html,*.htm)|*.html;*.htm|"
      "Adobe PDF (*.pdf)|*.pdf|Text (*.txt)|*.txt||");
  // Whether a file named on the command line fills the input name at start.
  bool takesCommandLine = true;
  // The Convert action (folioforge's is runConversion); none does nothing.
  void (*convert)(ConverterUi&) = nullptr;
};

// Turns a "label|patterns|...||" filter list into Qt's name filters: each
// label keeps its text up to its own parenthesised pattern list, which is
// replaced by the type's patterns separated by blanks
// ("HTML (*.html,*.htm)" with "*.html;*.htm" gives "HTML (*.html *.htm)").
// Blanks around the bars are dropped; a label without patterns is skipped.
QStringList fileDialogFilters(const QString& filterList);

class ConverterDialog : public QDialog, public ConverterUi {
  Q_OBJECT

 public:
  // Shows a file-open dialog and returns the chosen path, or a null QString
  // when the user cancels.
  using FileChooser = std::function<QString(QWidget* parent, const ConverterSettings&)>;

  // Builds the dialog. When the settings take a command line and
  // `commandLine` is not empty, its first entry names the input (a pattern
  // is replaced by its first match); the rest are ignored. The HotSync user
  // is looked up here, on first use of the program's HotSync discovery.
  explicit ConverterDialog(const ConverterSettings& settings = {},
                           const QStringList& commandLine = {}, QWidget* parent = nullptr);
  ~ConverterDialog() override;

  // ConverterUi
  DialogFields& fields() override { return fields_; }
  void readFields() override;
  void refreshFields() override;
  void showMessage(const char* text) override;
  void showResults(const ConversionResults& results) override;

  // Replaces the file-open dialog (tests inject their own choice).
  void setFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }
  const ConverterSettings& settings() const { return settings_; }

  // The actions behind the controls.
  void convert();
  void browse();
  void toggleInstall();
  void showAbout();

  // The controls, in the order they are used (for tests and screenshots).
  QLineEdit* inputEdit() const { return inputEdit_; }
  QLineEdit* outputEdit() const { return outputEdit_; }
  QLineEdit* titleEdit() const { return titleEdit_; }
  QCheckBox* installBox() const { return installBox_; }
  QLineEdit* userEdit() const { return userEdit_; }
  QPushButton* browseButton() const { return browseButton_; }
  QPushButton* convertButton() const { return convertButton_; }
  QPushButton* exitButton() const { return exitButton_; }
  QAction* aboutAction() const { return aboutAction_; }

 private:
  void buildControls();

  ConverterSettings settings_;
  DialogFields fields_;
  FileChooser chooser_;

  QLineEdit* inputEdit_ = nullptr;
  QLineEdit* outputEdit_ = nullptr;
  QLineEdit* titleEdit_ = nullptr;
  QCheckBox* installBox_ = nullptr;
  QLineEdit* userEdit_ = nullptr;
  QPushButton* browseButton_ = nullptr;
  QPushButton* convertButton_ = nullptr;
  QPushButton* exitButton_ = nullptr;
  QAction* aboutAction_ = nullptr;
};

// The file-open dialog of the browse action: the settings' types, existing
// files only, default suffix ".rtf", "*.rtf" as the initial name.
QString chooseInputFile(QWidget* parent, const ConverterSettings& settings);

#endif  // TAMSEL_UI_CONVERTER_DIALOG_H_
