// The results dialog "Conversion Results": the input, temporary text and
// output paths of a finished conversion with their sizes in KB, and OK.
#ifndef TAMSEL_UI_RESULTS_DIALOG_H_
#define TAMSEL_UI_RESULTS_DIALOG_H_

#include <QDialog>

#include "convert/driver.h"

class QLineEdit;

class ResultsDialog : public QDialog {
  Q_OBJECT

 public:
  // The six texts start empty. Their read-only fields are named "inputPath",
  // "inputSize", "tempTextPath", "tempTextSize", "outputPath", "outputSize".
  explicit ResultsDialog(QWidget* parent = nullptr);

  // Shows the six texts as given; the dialog computes nothing itself.
  void setResults(const ConversionResults& results);

 private:
  QLineEdit* inputPath_;
  QLineEdit* inputSize_;
  QLineEdit* tempTextPath_;
  QLineEdit* tempTextSize_;
  QLineEdit* outputPath_;
  QLineEdit* outputSize_;
};

#endif  // TAMSEL_UI_RESULTS_DIALOG_H_
