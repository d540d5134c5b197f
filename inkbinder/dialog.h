// inkbinder's dialog: folioforge's converter dialog with inkbinder's texts,
// its one-type file filter, no file taken from the command line, and
// inkbinder's Convert action behind the Convert button. The library that
// holds it also defines the global runConversion as inkbinder's action, so
// it never links together with folioforge's conversion driver.
#ifndef TAMSEL_INKBINDER_DIALOG_H_
#define TAMSEL_INKBINDER_DIALOG_H_

#include "ui/converter_dialog.h"

namespace inkbinder {

// The settings that make the converter dialog inkbinder's.
ConverterSettings dialogSettings();

// Opens the dialog (creating the QApplication) and returns 0 when it closes.
// REQUIRES: hasDisplay(); no QApplication exists yet.
int runDialog();

}  // namespace inkbinder

#endif  // TAMSEL_INKBINDER_DIALOG_H_
