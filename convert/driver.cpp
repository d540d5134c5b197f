// The Convert action, step by step.
#include "convert/driver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "convert/job.h"
#include "convert/library.h"
#include "convert/modules.h"
#include "convert/progress.h"
#include "convert/rtfrun.h"
#include "hotsync/hotsync.h"
#include "palmdoc/palmdoc.h"
#include "rtfwriter/writer.h"

namespace {

// The driver's own state: the interface of the conversion that is running,
// so that the RTF reader's fatal handler can show its message there.
struct DriverState {
  ConverterUi* ui = nullptr;
};
DriverState driver;

constexpr const char* kInvalidName = "Invalid input filename";
constexpr const char* kUnknownType = "Unknown file type";
constexpr const char* kOutputIsInput = "The input file would be replaced by its own output";

// The bare patterns of the file dialog; a conversion of one is refused.
constexpr const char* kBarePatterns[] = {"*.rtf", "*.html", "*.htm", "*.pdf", "*.txt"};

bool isBarePattern(const std::string& name) {
  for (const char* p : kBarePatterns) {
    if (name == p) return true;
  }
  return false;
}

// The HTML and PDF converters are reached through their modules' tables
// (convert/modules.h), which folioforge loads only for a file of their type.
// The SGML search path and the plain-text switch are the HTML converter's
// own, so they are set just before it runs.
const char* runHtml(bool plain) {
  const char* error = nullptr;
  const HtmlModule* html = htmlModule(&error);
  if (html == nullptr) return error;
  if (const char* msg = html->setSgmlSearchPath()) return msg;
  html->setPlainText(plain);
  return html->convert();
}

const char* runPdf(bool) {
  const char* error = nullptr;
  const PdfModule* pdf = pdfModule(&error);
  return pdf != nullptr ? pdf->convert() : error;
}

// The converters that write a temporary text file, by file type; `plain`
// asks for a book without format codes.
struct Converter {
  const char* fileType;
  const char* (*run)(bool plain);
};

constexpr Converter kConverters[] = {
    {"rtf", [](bool) { return convertRtf(reportFatalAndExit); }},
    {"pdf", runPdf},
    {"html", runHtml},
    {"htm", runHtml},
};

const Converter* converterFor(const std::string& fileType) {
  for (const Converter& c : kConverters) {
    if (fileType == c.fileType) return &c;
  }
  return nullptr;
}

}  // namespace

void runConversion(ConverterUi& ui) {
  driver.ui = &ui;
  DialogFields& f = ui.fields();

  if (const char* msg = checkLibraryDirectory()) {
    ui.showMessage(msg);
    return;
  }

  ui.readFields();
  const char* installDir = f.installToHotSync ? hotSyncInstallDirectory() : nullptr;
  const char* titleOverride = f.title.empty() ? nullptr : f.title.c_str();
  deriveJobNames(f.inputName.c_str(), installDir, titleOverride);
  ConversionJob& job = conversionJob();
  applyOutputOverride(job, f.outputOverride);
  f.outputName = job.outputPath;
  f.title = job.title;

  if (f.inputName.empty() || isBarePattern(f.inputName)) {
    ui.showMessage(kInvalidName);
    ui.refreshFields();
    return;
  }

  const bool plainTextInput = job.fileType == "txt";
  const Converter* converter = plainTextInput ? nullptr : converterFor(job.fileType);
  if (!plainTextInput && converter == nullptr) {
    ui.showMessage(kUnknownType);
    return;
  }
  // Only -o can point the book at its own input; never write over it.
  if (outputIsInput(job)) {
    ui.showMessage(kOutputIsInput);
    return;
  }

  bool removeTempText = true;
  if (plainTextInput) {
    // Plain text is its own temporary text: the writer reads the input itself.
    removeTempText = false;
    job.tempTextPath = job.inputPath;
  } else {
    TextWriterSetPlain(f.plainText);
    const bool claimed = claimTempTextName(job);
    if (const char* msg = converter->run(f.plainText)) {
      releaseEmptyTempText(job, claimed);
      ui.showMessage(msg);
      return;
    }
  }

  progressWriting(job.tempTextPath);
  if (const char* err =
          writePalmDoc(job.tempTextPath.c_str(), job.outputPath.c_str(), job.title.c_str(), true)) {
    ui.showMessage(err);
    return;
  }

  if (f.installToHotSync) hotSyncMarkInstall();

  ui.showResults(conversionResults(job));

  if (removeTempText) std::remove(job.tempTextPath.c_str());
  ui.refreshFields();
}

void reportFatalAndExit(const char* message) {
  if (driver.ui != nullptr) {
    driver.ui->showMessage(message);
  } else {
    std::fprintf(stderr, "%s\n", message);
  }
  std::exit(1);
}
