// The conversion driver: what the Convert action of a converter runs. It
// checks the library directory, derives the job's names, runs the converter
// chosen by the input's extension, writes the PalmDOC database, optionally
// marks it for HotSync, shows the results and removes the temporary text.
//
// The driver needs four things from a user interface, given through
// `ConverterUi`: the dialog's fields (read from the controls on request), a
// message box, the results dialog, and a refresh of the controls.
#ifndef TAMSEL_CONVERT_DRIVER_H_
#define TAMSEL_CONVERT_DRIVER_H_

#include <string>

// The members of the main dialog that the driver reads and writes.
struct DialogFields {
  std::string inputName;
  std::string outputName;  // read-only field: the database a conversion writes
  std::string title;       // at most 31 characters
  std::string hotSyncUser;
  bool installToHotSync = false;
  // Headless only: where the book goes instead of beside the input. A value
  // ending in "/" is a directory that receives the derived file name.
  std::string outputOverride;
  // Headless only: write the book without format codes (see
  // TextWriterSetPlain), for readers that do not interpret them.
  bool plainText = false;
};

// The six texts of the results dialog.
struct ConversionResults {
  std::string inputPath, inputSize;
  std::string tempTextPath, tempTextSize;
  std::string outputPath, outputSize;
};

class ConverterUi {
 public:
  virtual ~ConverterUi() = default;
  // The members, as the last read or action left them.
  virtual DialogFields& fields() = 0;
  // Copies the controls into the members.
  virtual void readFields() = 0;
  // Copies the members into the controls.
  virtual void refreshFields() = 0;
  // A modal message box with an OK button.
  virtual void showMessage(const char* text) = 0;
  // The modal results dialog; returns when the user closes it.
  virtual void showResults(const ConversionResults& results) = 0;
};

// The Convert action: converts `ui.fields().inputName`. Every failure is
// reported through exactly one `ui.showMessage`; a fatal error inside the
// RTF reader ends the process with status 1 after its message.
void runConversion(ConverterUi& ui);

// The file's size in KB (bytes / 1024.0); 0.0 when the path is null, empty,
// or not a readable file.
double fileSizeKb(const char* path);

struct ConversionJob;
// The results dialog's six texts for a job: each path and its size ("%.1f").
ConversionResults conversionResults(const ConversionJob& job);

// Shows the message through the user interface of the running conversion (or
// on standard error when there is none) and ends the process with status 1.
[[noreturn]] void reportFatalAndExit(const char* message);

#endif  // TAMSEL_CONVERT_DRIVER_H_
