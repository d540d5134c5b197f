// inkbinder's dialog settings and start-up.
#include "inkbinder/dialog.h"

#include "inkbinder/inkbinder.h"
#include "ui/converter_app.h"

namespace inkbinder {

ConverterSettings dialogSettings() {
  // Texts, a single *.rtf filter, no file from the command line, and inkbinder's runConversion as
  // the Convert action.
  return ConverterSettings{
      .caption = QStringLiteral("Inkbinder Converter"),
      .browseLabel = QStringLiteral("Input RTF File"),
      .aboutEntry = QStringLiteral("&About Inkbinder..."),
      .aboutCaption = QStringLiteral("About Inkbinder"),
      .aboutLines = {QStringLiteral("Inkbinder Converter Version 1.0"),
                     QStringLiteral("Turns RTF files into PalmDOC e-books.")},
      .fileFilter = QStringLiteral("Rich Text Format (*.rtf) | *.rtf ||"),
      .takesCommandLine = false,
      .convert = runConversion,
  };
}

// Builds the application from these settings and an empty second argument, and returns the result
// of its run.
int runDialog() { return ConverterApp(dialogSettings(), {}).run("inkbinder"); }

}  // namespace inkbinder
