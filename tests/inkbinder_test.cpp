// Tests of inkbinder's Convert action and program: every file read as RTF,
// fchars/lchars text kept (folioforge, run as a program, drops it), the
// control-byte filter on the records (off in folioforge), the names that are
// refused, inputs and other files that must survive, the library check, the
// HotSync install, and the headless command line with its exit statuses.
#include "inkbinder/inkbinder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "palmdoc/compress.h"
#include "palmdoc/format.h"
#include "platform/registry.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

using testfiles::readFile;

void writeFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  testfiles::writeFile(path, bytes);
}

// The text of a PalmDOC database, every record decoded; "<bad>" when the
// file is not one.
std::string bookText(const fs::path& path) {
  const std::string file = readFile(path);
  const auto* d = reinterpret_cast<const uint8_t*>(file.data());
  if (file.size() < palmdoc::kHeaderSize + 2) return "<bad>";
  const std::size_t entries = palmdoc::getBigEndian16(d + palmdoc::kRecordCountOffset);
  if (entries == 0 || file.size() < palmdoc::recordEntryOffset(entries)) return "<bad>";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < entries; ++i)
    offsets.push_back(palmdoc::getBigEndian32(d + palmdoc::recordEntryOffset(i)));
  offsets.push_back(file.size());
  const bool compressed = palmdoc::getBigEndian16(d + offsets[0]) == palmdoc::kVersionCompressed;
  std::string text;
  for (std::size_t i = 1; i < entries; ++i) {
    if (offsets[i] > offsets[i + 1] || offsets[i + 1] > file.size()) return "<bad>";
    const uint8_t* rec = d + offsets[i];
    const std::size_t size = offsets[i + 1] - offsets[i];
    if (!compressed) {
      text.append(reinterpret_cast<const char*>(rec), size);
      continue;
    }
    std::vector<uint8_t> out;
    if (palmdoc::decompress(rec, size, out) != nullptr) return "<bad>";
    text.append(out.begin(), out.end());
  }
  return text;
}

// The database title (record name).
std::string bookTitle(const fs::path& path) { return readFile(path).substr(0, 32).c_str(); }

// The plain style code that starts every temporary text of the RTF writer.
const std::string kPlain = "\x7f\x40";

// A dialog stand-in that records what the Convert action shows.
class RecordingUi : public ConverterUi {
 public:
  DialogFields& fields() override { return fields_; }
  void readFields() override { ++reads; }
  void refreshFields() override { ++refreshes; }
  void showMessage(const char* text) override { messages.push_back(text); }
  void showResults(const ConversionResults& r) override {
    results.push_back(r);
    // The temporary text is still there while the results are shown.
    tempTextExistedAtResults = fs::exists(r.tempTextPath);
  }

  DialogFields fields_;
  int reads = 0, refreshes = 0;
  std::vector<std::string> messages;
  std::vector<ConversionResults> results;
  bool tempTextExistedAtResults = false;
};

class InkbinderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/inkbinder_test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    home_ = dir_ / "home";
    setenv("TAMSEL_HOME", home_.c_str(), 1);
    setenv("RTFLIBDIR", dataDir().c_str(), 1);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  static std::string dataDir() { return std::string(TAMSEL_SOURCE_DIR) + "/data"; }

  // Runs inkbinder's Convert action as if `input` (and `title`) had been
  // typed into the dialog.
  RecordingUi convert(const std::string& input, const std::string& title = "",
                      bool install = false) {
    RecordingUi ui;
    ui.fields_.inputName = input;
    ui.fields_.title = title;
    ui.fields_.installToHotSync = install;
    inkbinder::runConversion(ui);
    return ui;
  }

  struct Run {
    int status;
    std::string out, err;
  };

  // Runs a program of the build with the given environment assignments.
  Run runProgram(const std::string& program, const std::string& args, const std::string& env = "") {
    const fs::path out = dir_ / "stdout", err = dir_ / "stderr";
    const std::string cmd = "cd '" + dir_.string() + "' && TAMSEL_HOME='" + home_.string() + "' " +
                            env + " '" + std::string(TAMSEL_BIN_DIR) + "/" + program + "' " + args +
                            " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int raw = std::system(cmd.c_str());
    return Run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(out), readFile(err)};
  }

  // The files of the test directory, for checking that nothing was left.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) {
      if (e.path().filename() != "home") names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_, home_;
};

TEST_F(InkbinderTest, PlainTextNamedRtfRunsTogether) {
  // No RTF markup: the reader passes no bare line end on, so the lines join.
  const fs::path input = dir_ / "notes.rtf";
  writeFile(input, "First line\r\nsecond line\nthird\rfourth\n");
  RecordingUi ui = convert(input.string());
  ASSERT_TRUE(ui.messages.empty()) << ui.messages[0];
  ASSERT_EQ(ui.results.size(), 1u);
  const ConversionResults& r = ui.results[0];
  EXPECT_EQ(r.inputPath, input.string());
  EXPECT_EQ(r.tempTextPath, (dir_ / "notes.txt").string());
  EXPECT_EQ(r.outputPath, (dir_ / "notes.pdb").string());
  EXPECT_EQ(bookText(dir_ / "notes.pdb"), kPlain + "First linesecond linethirdfourth");
  EXPECT_EQ(bookTitle(dir_ / "notes.pdb"), "notes");
  // The temporary text existed for the results and is gone after them; the
  // fields were read once and refreshed once.
  EXPECT_TRUE(ui.tempTextExistedAtResults);
  EXPECT_EQ(files(), (std::vector<std::string>{"notes.pdb", "notes.rtf"}));
  EXPECT_EQ(ui.reads, 1);
  EXPECT_EQ(ui.refreshes, 1);
  EXPECT_EQ(ui.fields_.outputName, r.outputPath);
  EXPECT_EQ(ui.fields_.title, "notes");
}

TEST_F(InkbinderTest, EveryExtensionIsReadAsRtfAndTitlesFollowTheDialog) {
  struct Case {
    const char* name;
    const char* typedTitle;
    const char* pdb;
    const char* title;
  };
  const Case cases[] = {
      {"Story.HTML", "", "Story.pdb", "Story"},
      {"no-extension", "", "no-extension.pdb", "no-extension"},
      {"a.pdf", "My own title", "a.pdb", "My own title"},
      {"release1.2/READ", "", "release1.pdb", "release1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(dir_ / c.name, "{\\rtf1 Body {\\b bold}\\par}");
    RecordingUi ui = convert((dir_ / c.name).string(), c.typedTitle);
    ASSERT_TRUE(ui.messages.empty()) << ui.messages[0];
    EXPECT_EQ(bookText(dir_ / c.pdb), kPlain +
                                          "Body \x7f\x44"
                                          "bold" +
                                          kPlain + "\n");
    EXPECT_EQ(bookTitle(dir_ / c.pdb), c.title);
    EXPECT_EQ(ui.fields_.title, c.title);
  }
}

TEST_F(InkbinderTest, FcharsAndLcharsTextIsKeptHereAndDroppedByFolioforge) {
  const std::string doc =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}\\f0 Start "
      "{\\fchars !?}{\\lchars ([}{\\*\\fchars hidden}end\\par}";
  writeFile(dir_ / "ink.rtf", doc);
  RecordingUi ui = convert((dir_ / "ink.rtf").string());
  ASSERT_TRUE(ui.messages.empty()) << ui.messages[0];
  EXPECT_EQ(bookText(dir_ / "ink.pdb"), kPlain + "Start !?([end\n");

  writeFile(dir_ / "folio.rtf", doc);
  const Run run = runProgram("folioforge", "--convert folio.rtf", "RTFLIBDIR='" + dataDir() + "'");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(bookText(dir_ / "folio.pdb"), kPlain + "Start end\n");
}

TEST_F(InkbinderTest, RecordsPassTheControlByteFilterAndFolioforgeKeepsTheBytes) {
  // A library whose output map writes control bytes: "!" becomes CR, "#"
  // 0x01, "$" 0x08 and "%" a tab (0x09, which stays).
  const fs::path lib = dir_ / "lib";
  std::string map = readFile(fs::path(dataDir()) / "palm-map");
  for (const auto& [from, to] :
       {std::pair<std::string, std::string>{"\nexclam !\n", "\nexclam 0x0d\n"},
        {"\nnumbersign #\n", "\nnumbersign 0x01\n"},
        {"\ndollar $\n", "\ndollar 0x08\n"},
        {"\npercent %\n", "\npercent 0x09\n"}}) {
    const std::size_t at = map.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    map.replace(at, from.size(), to);
  }
  writeFile(lib / "palm-map", map);
  for (const char* f : {"ansi-gen", "ansi-sym"})
    writeFile(lib / f, readFile(fs::path(dataDir()) / f));
  setenv("RTFLIBDIR", lib.c_str(), 1);

  // CR LF (the "!" before a paragraph end), a lone CR, bytes 1 and 8, a tab,
  // and format codes around bold text.
  const std::string doc = "{\\rtf1\\ansi a!\\par b!c#d$e%f {\\b g}\\par}";
  writeFile(dir_ / "ink.rtf", doc);
  RecordingUi ui = convert((dir_ / "ink.rtf").string());
  ASSERT_TRUE(ui.messages.empty()) << ui.messages[0];
  EXPECT_EQ(bookText(dir_ / "ink.pdb"), kPlain + "a\nb\ncde\tf \x7f\x44g" + kPlain + "\n");

  writeFile(dir_ / "folio.rtf", doc);
  const Run run =
      runProgram("folioforge", "--convert folio.rtf", "RTFLIBDIR='" + lib.string() + "'");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(bookText(dir_ / "folio.pdb"), kPlain +
                                              "a\r\nb\rc\x01"
                                              "d\x08"
                                              "e\tf \x7f\x44g" +
                                              kPlain + "\n");
}

TEST_F(InkbinderTest, RefusedAndUnreadableInputsLeaveNothingBehind) {
  fs::create_directories(dir_ / "adir");
  struct Case {
    std::string input;
    const char* message;
    int refreshes;
  };
  const Case cases[] = {
      {"", "Invalid input filename", 1},
      {"*.rtf", "Invalid input filename", 1},
      // Only the one pattern of inkbinder's file dialog is refused by name.
      {(dir_ / "*.html").string(), "Unable open input file", 0},
      {(dir_ / "*.RTF").string(), "Unable open input file", 0},
      {(dir_ / "missing.rtf").string(), "Unable open input file", 0},
      {(dir_ / "adir").string(), "Unable open input file", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    RecordingUi ui = convert(c.input);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], c.message);
    EXPECT_EQ(ui.refreshes, c.refreshes);
    EXPECT_TRUE(ui.results.empty());
  }
  // No temporary text ("*.txt", "missing.txt", ...) and no book was left.
  EXPECT_EQ(files(), std::vector<std::string>{"adir"});
}

TEST_F(InkbinderTest, ExistingFilesSurviveTheirTemporaryTextName) {
  // A .txt input is read, not overwritten by its own temporary text, and not
  // deleted afterwards; neither is another file that holds the usual name.
  const std::string rtf = "{\\rtf1 Hi\\par}";
  writeFile(dir_ / "story.txt", rtf);
  writeFile(dir_ / "other.rtf", rtf);
  writeFile(dir_ / "other.txt", "my notes");
  for (const char* name : {"story.txt", "other.rtf"}) {
    SCOPED_TRACE(name);
    RecordingUi ui = convert((dir_ / name).string());
    ASSERT_TRUE(ui.messages.empty()) << ui.messages[0];
    ASSERT_EQ(ui.results.size(), 1u);
    const std::string temp = ui.results[0].tempTextPath;
    EXPECT_NE(fs::path(temp).filename(), "story.txt");
    EXPECT_NE(fs::path(temp).filename(), "other.txt");
    EXPECT_EQ(fs::path(temp).parent_path(), dir_);
    EXPECT_FALSE(fs::exists(temp));
  }
  EXPECT_EQ(readFile(dir_ / "story.txt"), rtf);
  EXPECT_EQ(readFile(dir_ / "other.txt"), "my notes");
  EXPECT_EQ(bookText(dir_ / "story.pdb"), kPlain + "Hi\n");
  EXPECT_EQ(bookText(dir_ / "other.pdb"), kPlain + "Hi\n");
  EXPECT_EQ(files(), (std::vector<std::string>{"other.pdb", "other.rtf", "other.txt", "story.pdb",
                                               "story.txt"}));
}

TEST_F(InkbinderTest, AnInputThatIsItsOwnOutputIsRefused) {
  // NAME.pdb names its own database: converting it would replace it.
  writeFile(dir_ / "book.pdb", "{\\rtf1 not a book yet}");
  RecordingUi ui = convert((dir_ / "book.pdb").string());
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0], inkbinder::kSameFile);
  EXPECT_TRUE(ui.results.empty());
  EXPECT_EQ(readFile(dir_ / "book.pdb"), "{\\rtf1 not a book yet}");
}

TEST_F(InkbinderTest, LibraryDirectoryIsCheckedFirst) {
  writeFile(dir_ / "a.rtf", "{\\rtf1 a}");
  unsetenv("RTFLIBDIR");
  RecordingUi ui = convert((dir_ / "a.rtf").string());
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0], "RTFLIBDIR environment variable not set. See the Install.txt file.");
  EXPECT_EQ(ui.reads, 0);

  setenv("RTFLIBDIR", dir_.c_str(), 1);
  ui = convert((dir_ / "a.rtf").string());
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0], "Installation files are missing. See the Install.txt file.");
  EXPECT_FALSE(fs::exists(dir_ / "a.pdb"));
}

TEST_F(InkbinderTest, InstallWritesIntoTheHotSyncUsersDirectoryAndSetsTheFlag) {
  // One HotSync user, Bob (id 12, directory BobDir), under D:\Palm.
  writeFile(home_ / "registry.reg",
            "REGEDIT4\n\n"
            "[HKEY_CURRENT_USER\\Software\\U.S. Robotics\\Pilot Desktop\\Preferences]\n"
            "\"LastUserName\"=\"Bob\"\n\n"
            "[HKEY_CURRENT_USER\\Software\\U.S. Robotics\\Pilot Desktop\\Core]\n"
            "\"Path\"=\"D:\\\\Palm\"\n\n"
            "[HKEY_CURRENT_USER\\Software\\U.S. Robotics\\Pilot Desktop\\HotSync Manager]\n\n");
  std::string users;
  users += '\x01';
  users += std::string(12, '\0');
  users += std::string("\x0c\x00\x00\x00", 4);
  users +=
      "\x03"
      "Bob";
  users +=
      "\x06"
      "BobDir";
  users += std::string(6, '\0');
  users += std::string("\x01\x80", 2);
  writeFile(home_ / "drive_d" / "Palm" / "users.dat", users);
  const fs::path install = home_ / "drive_d" / "Palm" / "BobDir" / "Install";
  fs::create_directories(install);

  writeFile(dir_ / "gift.rtf", "{\\rtf1 For Bob\\par}");
  RecordingUi ui = convert((dir_ / "gift.rtf").string(), "", true);
  ASSERT_TRUE(ui.messages.empty()) << ui.messages[0];
  EXPECT_EQ(ui.fields_.outputName, (install / "gift.pdb").string());
  EXPECT_EQ(bookText(install / "gift.pdb"), kPlain + "For Bob\n");
  EXPECT_FALSE(fs::exists(dir_ / "gift.pdb"));

  platform::RegKey key = nullptr;
  ASSERT_EQ(platform::regOpenKey("Software\\U.S. Robotics\\Pilot Desktop\\HotSync Manager", &key),
            platform::kRegOk);
  uint32_t flag = 0, size = sizeof flag;
  EXPECT_EQ(platform::regQueryValue(key, "Install12", nullptr,
                                    reinterpret_cast<unsigned char*>(&flag), &size),
            platform::kRegOk);
  platform::regCloseKey(key);
  EXPECT_EQ(flag, 1u);
}

TEST_F(InkbinderTest, HeadlessProgram) {
  writeFile(dir_ / "one.rtf", "{\\rtf1 One\\par}");
  const std::string lib = "RTFLIBDIR='" + dataDir() + "'";

  // The headless path never starts Qt: a platform plugin that does not exist
  // would abort it.
  Run run = runProgram("inkbinder", "--convert --title 'Book One' one.rtf missing.rtf",
                       lib + " QT_QPA_PLATFORM=no-such-platform");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            "Input: one.rtf (0.0 KB)\nTemporary Text: one.txt (0.0 KB)\n"
            "Output: one.pdb (0.1 KB)\n");
  EXPECT_EQ(run.err, "inkbinder: Unable open input file\n");
  EXPECT_EQ(bookTitle(dir_ / "one.pdb"), "Book One");

  // A fatal error in the RTF reader ends the program at once with status 1,
  // after its message; the file after it is not converted.
  writeFile(dir_ / "bad.rtf", "{\\rtf1{\\fonttbl{\\froman Times;}}x}");
  run = runProgram("inkbinder", "--convert bad.rtf one.rtf", lib);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind("inkbinder: ReadFontTbl: missing font number\n", 0), 0u) << run.err;

  struct Usage {
    const char* args;
    const char* env;
    int status;
    const char* expected;  // in stderr, or stdout for status 0
  };
  const std::string noDisplay = lib + " DISPLAY= WAYLAND_DISPLAY= QT_QPA_PLATFORM=";
  const Usage usages[] = {
      {"one.rtf", lib.c_str(), 2, "apply to --convert only"},
      {"--convert", lib.c_str(), 2, "--convert needs at least one FILE"},
      {"--bogus", lib.c_str(), 2, "unknown option --bogus"},
      {"--help", lib.c_str(), 0, "Usage: inkbinder"},
      {"", noDisplay.c_str(), 2, "no display for the dialog"},
  };
  for (const Usage& u : usages) {
    SCOPED_TRACE(u.args);
    run = runProgram("inkbinder", u.args, u.env);
    EXPECT_EQ(run.status, u.status);
    EXPECT_NE((u.status == 0 ? run.out : run.err).find(u.expected), std::string::npos)
        << run.out << run.err;
  }
}

}  // namespace
