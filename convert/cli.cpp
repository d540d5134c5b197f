// The console stand-in for the converter dialog.
#include "convert/cli.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "convert/progress.h"

namespace {

// Implements the dialog interface on the console. It keeps two per-file flags: converted_ is set
// when results were shown and failed_ when any message was.
class ConsoleUi : public ConverterUi {
 public:
  explicit ConsoleUi(const char* program) : program_(program) {}

  DialogFields& fields() override { return fields_; }
  void readFields() override {}  // the fields are set directly; no controls to read
  void refreshFields() override {}
  void showMessage(const char* text) override {
    progressEnd();  // the message takes the progress line's place
    // Any message marks the file failed, even one that comes after the results were shown.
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
    // Both flags are reset for each input so one file's outcome does not carry over to the next.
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
    // A path that does not exist fails stat and is treated as a file name. That is allowed only
    // for a single input.
    const bool isDir = stat(outputOverride.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (settings.inputs.size() > 1 && !isDir) {
      std::fprintf(stderr, "%s: with several files, -o must name a directory: %s\n", programName,
                   outputOverride.c_str());
      return 2;
    }
    // A trailing "/" is what tells the driver that the override is a directory. For example, an
    // existing directory "out" becomes "out/".
    if (isDir && outputOverride.back() != '/') outputOverride += '/';
  }
  ConsoleUi ui(programName);
  int status = 0;
  for (const std::string& input : settings.inputs) {
    ui.start(input, settings, outputOverride);
    progressBegin(programName, input);
    convert(ui);
    // Closes the progress line in case the conversion neither showed a message nor showed results.
    progressEnd();
    // A failure sets the status to 1, but the remaining inputs are still converted.
    if (!ui.succeeded()) status = 1;
  }
  return status;
}

void printCliOptions(FILE* out, const CliOption* table, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    const CliOption& o = table[k];
    // The left column is "alias, name" followed by the value name, for example "-o, --output
    // FILE". It starts two spaces in and is resized to 20 columns, so the first help word begins
    // at column 21.
    std::string left = o.alias != nullptr ? std::string(o.alias) + ", " + o.name : o.name;
    if (o.arg != nullptr) left += std::string(" ") + o.arg;
    // The help text wraps at word boundaries to fit 80 columns.
    constexpr std::size_t kIndent = 21, kWidth = 80;
    std::string line = "  " + left;
    line.resize(kIndent - 1, ' ');
    std::string words = o.help;
    std::size_t pos = 0;
    while (pos < words.size()) {
      std::size_t end = words.find(' ', pos);
      if (end == std::string::npos) end = words.size();
      const std::string word = words.substr(pos, end - pos);
      // Wraps only when a word already sits on the line past the indent, so a word longer than 59
      // characters stays on a line of its own and passes column 80. For example, a line of 75
      // characters plus a 10-letter word would reach 86, so the line is flushed and the word
      // starts at column 21.
      if (line.size() + 1 + word.size() > kWidth && line.size() > kIndent) {
        std::fprintf(out, "%s\n", line.c_str());
        line.assign(kIndent - 1, ' ');
      }
      line += ' ';
      line += word;
      // When end is words.size(), pos moves past the end and the loop stops.
      pos = end + 1;
    }
    std::fprintf(out, "%s\n", line.c_str());
  }
}

int parseCliArguments(const char* programName, int argc, char** argv, const CliOption* table,
                      std::size_t count, std::vector<std::string>& inputs,
                      const std::function<int(int id, const char* value)>& onOption) {
  bool optionsDone = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (!optionsDone && std::strcmp(arg, "--") == 0) {
      optionsDone = true;
      continue;
    }
    // Anything not starting with "-", and a lone "-", counts as an input.
    if (optionsDone || arg[0] != '-' || arg[1] == '\0') {
      inputs.push_back(arg);
      continue;
    }
    const CliOption* found = nullptr;
    // The first entry whose name or alias matches exactly is used, so a form such as "--title=x"
    // is reported as unknown.
    for (std::size_t k = 0; k < count && found == nullptr; ++k) {
      const CliOption& o = table[k];
      if (std::strcmp(arg, o.name) == 0 || (o.alias != nullptr && std::strcmp(arg, o.alias) == 0)) {
        found = &o;
      }
    }
    if (found == nullptr) {
      std::fprintf(stderr, "%s: unknown option %s (see --help)\n", programName, arg);
      return 2;
    }
    const char* value = nullptr;
    if (found->arg != nullptr) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s: option %s needs a value\n", programName, arg);
        return 2;
      }
      // The next argument is taken as the value even if it starts with "-".
      value = argv[++i];
    }
    // A non-negative status stops parsing immediately; -1 continues with the next argument.
    if (const int status = onOption(found->id, value); status >= 0) return status;
  }
  return -1;
}
