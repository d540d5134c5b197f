// inkbinder's Convert action, step by step.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "convert/job.h"
#include "convert/library.h"
#include "convert/progress.h"
#include "convert/rtfrun.h"
#include "hotsync/hotsync.h"
#include "inkbinder/inkbinder.h"
#include "palmdoc/palmdoc.h"
#include "rtfwriter/writer.h"

namespace inkbinder {
namespace {

// The interface of the conversion that is running, so that the RTF reader's
// fatal handler can show its message there.
ConverterUi* currentUi = nullptr;

constexpr const char* kInvalidName = "Invalid input filename";
// The file dialog's one pattern; a conversion of it is refused.
constexpr const char* kBarePattern = "*.rtf";

}  // namespace

void runConversion(ConverterUi& ui) {
  currentUi = &ui;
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

  if (f.inputName.empty() || f.inputName == kBarePattern) {
    ui.showMessage(kInvalidName);
    ui.refreshFields();
    return;
  }

  // Every file is read as RTF, so an input named NAME.pdb names its own
  // output; writing the book would destroy the input.
  if (outputIsInput(job)) {
    ui.showMessage(kSameFile);
    return;
  }

  // The temporary text never goes over an existing file: an input named
  // NAME.txt (or another file of that name) keeps it, and the text goes to a
  // fresh name beside it.
  const bool claimed = claimTempTextName(job);
  TextWriterSetPlain(f.plainText);
  if (const char* msg = convertRtf(reportFatalAndExit)) {
    releaseEmptyTempText(job, claimed);
    ui.showMessage(msg);
    return;
  }

  setStripControlBytes(true);
  progressWriting(job.tempTextPath);
  if (const char* err =
          writePalmDoc(job.tempTextPath.c_str(), job.outputPath.c_str(), job.title.c_str(), true)) {
    ui.showMessage(err);
    return;
  }

  if (f.installToHotSync) hotSyncMarkInstall();

  ui.showResults(conversionResults(job));

  std::remove(job.tempTextPath.c_str());
  ui.refreshFields();
}

void reportFatalAndExit(const char* message) {
  if (currentUi != nullptr) {
    currentUi->showMessage(message);
  } else {
    std::fprintf(stderr, "%s\n", message);
  }
  std::exit(1);
}

}  // namespace inkbinder
