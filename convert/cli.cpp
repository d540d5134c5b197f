// The console stand-in for the converter dialog.
#include "convert/cli.h"

#include <sys/stat.h>

#include <cstdio>

#include "convert/progress.h"

namespace {

class ConsoleUi : public ConverterUi {
 public:
  explicit ConsoleUi(const char* program) : program_(program) {}

  DialogFields& fields() override { return fields_; }
  void readFields() override {}  // the fields are set directly; no controls to read
  void refreshFields() override {}
  void showMessage(const char* text) override {
    progressEnd();  // the message takes the progress line's place
    failed_ = true;
    std::fprintf(stderr, "%s: %s\n", program_, text);
    std::fflush(stderr);
  }
  void showResults(const ConversionResults& r) override {
    progressEnd();
    converted_ = true;
    std::printf("Input: %s (%s KB)\n", r.inputPath.c_str(), r.inputSize.c_str());
    std::printf("Temporary Text: %s (%s KB)\n", r.tempTextPath.c_str(), r.tempTextSize.c_str());
    std::printf("Output: %s (%s KB)\n", r.outputPath.c_str(), r.outputSize.c_str());
    std::fflush(stdout);
  }

  // Starts a new file: the fields hold what a user would have typed.
  void start(const std::string& input, const CliSettings& s, const std::string& outputOverride) {
    fields_.inputName = input;
    fields_.outputOverride = outputOverride;
    fields_.title = s.title;
    fields_.installToHotSync = s.install;
    fields_.plainText = s.plain;
    failed_ = false;
    converted_ = false;
  }
  bool succeeded() const { return converted_ && !failed_; }

 private:
  const char* program_;
  DialogFields fields_;
  bool failed_ = false;
  bool converted_ = false;
};

}  // namespace

int runHeadless(const char* programName, const CliSettings& settings,
                void (*convert)(ConverterUi&)) {
  // -o names the book for one input, a directory for several (or when it
  // is one already).
  std::string outputOverride = settings.output;
  if (!outputOverride.empty()) {
    struct stat st;
    const bool isDir = stat(outputOverride.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (settings.inputs.size() > 1 && !isDir) {
      std::fprintf(stderr, "%s: with several files, -o must name a directory: %s\n", programName,
                   outputOverride.c_str());
      return 2;
    }
    if (isDir && outputOverride.back() != '/') outputOverride += '/';
  }
  ConsoleUi ui(programName);
  int status = 0;
  for (const std::string& input : settings.inputs) {
    ui.start(input, settings, outputOverride);
    progressBegin(programName, input);
    convert(ui);
    progressEnd();
    if (!ui.succeeded()) status = 1;
  }
  return status;
}
