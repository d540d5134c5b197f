// Tests of the conversion driver: job names, the library directory, the
// Convert action on plain text, and the headless command line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "convert/cli.h"
#include "convert/driver.h"
#include "convert/job.h"
#include "convert/library.h"
#include "platform/registry.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

using testfiles::readFile;
using testfiles::writeFile;

// A fresh directory for each test, with TAMSEL_HOME inside it so the
// registry starts empty.
class TempDir : public ::testing::Test {
 protected:
  // mkdtemp fills in the XXXXXX in place, so tmpl holds the new directory's name afterwards;
  // ASSERT_NE stops SetUp if it fails. TAMSEL_HOME points at a home subdirectory that does not
  // exist yet, so no registry file or drive_c is there at the start. RTFLIBDIR is saved because
  // several tests set or unset it.
  void SetUp() override {
    char tmpl[] = "/tmp/convert_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    setenv("TAMSEL_HOME", (dir_ / "home").c_str(), 1);
    const char* lib = std::getenv("RTFLIBDIR");
    savedLib_ = lib ? lib : "";
  }
  // Puts RTFLIBDIR back for the next test, then removes the temporary tree with everything the
  // test made in it.
  void TearDown() override {
    setenv("RTFLIBDIR", savedLib_.c_str(), 1);
    fs::remove_all(dir_);
  }
  fs::path dir_;
  std::string savedLib_;
};

// One row of the name table: the three arguments given to deriveJobNames and the fields expected
// on the stored job afterwards, with expectTitle the title after derivation and cutting.
struct JobCase {
  const char* input;
  const char* installDir;
  const char* title;
  const char* fileType;
  const char* outputPath;
  const char* tempTextPath;
  const char* expectTitle;
};

// The third row shows that the last dot counts even inside a directory: "D:\release1.2\README"
// gives type "2\readme", lower-cased, and names built on "D:\release1". An install directory
// replaces only the output's directory; the temporary text stays beside the input.
TEST(DeriveJobNames, Table) {
  // A 40-character base name keeps all 40 characters in the paths, while its title is cut like the
  // long typed title below, which keeps 31 bytes.
  const std::string forty(40, 'x');
  const std::string fortyName = "/books/" + forty + ".rtf";
  const std::string fortyPdb = "/books/" + forty + ".pdb";
  const std::string fortyTxt = "/books/" + forty + ".txt";
  // Sixteen é take 32 bytes in UTF-8; cutting at 31 would split the last one, so the title keeps
  // 15 (30 bytes). The 32 single bytes of the last row are not valid UTF-8, so they are cut at
  // byte 31. "C:story" keeps its drive prefix in both paths but not in the title, and an empty
  // install directory acts like none.
  const JobCase cases[] = {
      {"D:\\Books\\My.Story.RTF", nullptr, nullptr, "rtf", "D:\\Books\\My.Story.pdb",
       "D:\\Books\\My.Story.txt", "My.Story"},
      {"notes", nullptr, nullptr, "", "notes.pdb", "notes.txt", "notes"},
      {"D:\\release1.2\\README", nullptr, nullptr, "2\\readme", "D:\\release1.pdb",
       "D:\\release1.txt", "release1"},
      {"BOOK.TXT", nullptr, nullptr, "txt", "BOOK.pdb", "BOOK.txt", "BOOK"},
      {"web/Report.Html", nullptr, nullptr, "html", "web/Report.pdb", "web/Report.txt", "Report"},
      {fortyName.c_str(), nullptr, nullptr, "rtf", fortyPdb.c_str(), fortyTxt.c_str(),
       "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
      {"/home/u/a.b/story.rtf", "/palm/User/Install/", nullptr, "rtf",
       "/palm/User/Install/story.pdb", "/home/u/a.b/story.txt", "story"},
      {"story.rtf", "", "My own title", "rtf", "story.pdb", "story.txt", "My own title"},
      {"story.rtf", nullptr, "A title that is much longer than thirty-one", "rtf", "story.pdb",
       "story.txt", "A title that is much longer tha"},
      {"C:story", nullptr, nullptr, "", "C:story.pdb", "C:story.txt", "story"},
      // 16 two-byte characters: the 16th would be cut in half, so it goes.
      {"s.rtf", nullptr,
       "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"
       "\u00e9",
       "rtf", "s.pdb", "s.txt",
       "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"
       "\u00e9"},
      // Not UTF-8: plain bytes are cut at 31.
      {"s.rtf", nullptr,
       "\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9"
       "\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9",
       "rtf", "s.pdb", "s.txt",
       "\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9"
       "\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9"},
  };
  // deriveJobNames stores into one shared job that is read back through conversionJob(), so each
  // row overwrites the one before and has to be checked right after its call.
  for (const JobCase& c : cases) {
    SCOPED_TRACE(c.input);
    deriveJobNames(c.input, c.installDir, c.title);
    const ConversionJob& job = conversionJob();
    EXPECT_EQ(job.inputPath, c.input);
    EXPECT_EQ(job.fileType, c.fileType);
    EXPECT_EQ(job.outputPath, c.outputPath);
    EXPECT_EQ(job.tempTextPath, c.tempTextPath);
    EXPECT_EQ(job.title, c.expectTitle);
  }
}

// An empty or null input returns without touching the stored job, even when an install directory
// and a title are given, so the names from "first.rtf" outlive both later calls.
TEST(DeriveJobNames, EmptyInputKeepsThePreviousJob) {
  deriveJobNames("first.rtf", nullptr, nullptr);
  deriveJobNames("", "/x/", "t");
  deriveJobNames(nullptr, nullptr, nullptr);
  EXPECT_EQ(conversionJob().outputPath, "first.pdb");
  EXPECT_EQ(conversionJob().title, "first");
}

using LibraryDirectory = TempDir;

// checkLibraryDirectory returns null when ready, or else the message to show. RTFLIBDIR wins when
// set and must hold palm-map; only when it is unset is the registry value consulted.
TEST_F(LibraryDirectory, EnvironmentFirstThenRegistry) {
  const fs::path lib = dir_ / "lib";
  fs::create_directories(lib);
  setenv("RTFLIBDIR", lib.c_str(), 1);
  EXPECT_STREQ(checkLibraryDirectory(),
               "Installation files are missing. See the Install.txt file.");
  // A one-line palm-map is enough for the check to pass.
  writeFile(lib / "palm-map", "space 0x20\n");
  EXPECT_EQ(checkLibraryDirectory(), nullptr);

  // Unset, nothing recorded: the "not set" message.
  unsetenv("RTFLIBDIR");
  EXPECT_STREQ(checkLibraryDirectory(),
               "RTFLIBDIR environment variable not set. See the Install.txt file.");

  // An empty recorded value counts as not set.
  platform::RegKey key = nullptr;
  // The key is created under TAMSEL_HOME, which SetUp pointed at this test's directory, so the
  // value never reaches any other registry.
  ASSERT_EQ(platform::regCreateKey("Software\\Tamsel", &key), platform::kRegOk);
  ASSERT_EQ(platform::regSetValue(key, "Directory", platform::kRegSz,
                                  reinterpret_cast<const unsigned char*>(""), 0),
            platform::kRegOk);
  EXPECT_STREQ(checkLibraryDirectory(),
               "RTFLIBDIR environment variable not set. See the Install.txt file.");

  // The directory as the setup program records it: without a terminating NUL.
  const std::string value = lib.string();
  ASSERT_EQ(platform::regSetValue(key, "Directory", platform::kRegSz,
                                  reinterpret_cast<const unsigned char*>(value.data()),
                                  static_cast<uint32_t>(value.size())),
            platform::kRegOk);
  platform::regCloseKey(key);
  EXPECT_EQ(checkLibraryDirectory(), nullptr);
  // A passing check also leaves the recorded directory in RTFLIBDIR, so later lookups in the same
  // process find it there.
  ASSERT_NE(std::getenv("RTFLIBDIR"), nullptr);
  EXPECT_EQ(std::string(std::getenv("RTFLIBDIR")), value);
}

// openLibraryFile tries the name as given (relative to the current directory) before RTFLIBDIR; a
// name with a drive prefix is only tried as given, and a directory with the name does not count.
// Changing into work makes the first lookup hit work's files.
TEST_F(LibraryDirectory, OpenLibraryFileSearchOrder) {
  const fs::path lib = dir_ / "lib";
  const fs::path work = dir_ / "work";
  fs::create_directories(lib);
  fs::create_directories(work / "sub");
  writeFile(lib / "ansi-gen", "from lib");
  writeFile(lib / "D:palm-map", "drive");
  writeFile(work / "ansi-gen", "from work");
  fs::create_directories(work / "catalog");  // a directory is not a data file
  writeFile(lib / "catalog", "lib catalog");
  setenv("RTFLIBDIR", lib.c_str(), 1);
  const fs::path old = fs::current_path();
  fs::current_path(work);

  auto contents = [](const char* name) -> std::string {
    FILE* f = openLibraryFile(name, "r");
    if (f == nullptr) return "<none>";
    char buf[64] = {};
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    return std::string(buf, n);
  };
  EXPECT_EQ(contents("ansi-gen"), "from work");  // the name as given comes first
  EXPECT_EQ(contents("catalog"), "lib catalog");
  EXPECT_EQ(contents("D:palm-map"), "<none>");  // never looked for elsewhere
  EXPECT_EQ(contents("missing"), "<none>");
  // With work's copy gone the lookup falls through to RTFLIBDIR's.
  fs::remove(work / "ansi-gen");
  EXPECT_EQ(contents("ansi-gen"), "from lib");
  // With RTFLIBDIR unset and sub holding no copy, nothing is found.
  unsetenv("RTFLIBDIR");
  fs::current_path(work / "sub");
  EXPECT_EQ(contents("ansi-gen"), "<none>");
  // The working directory belongs to the whole process, so it is restored; EXPECT failures above
  // do not return early, so this line always runs.
  fs::current_path(old);
}

using TempTextName = TempDir;

// claimTempTextName keeps the planned name when no file has it, creating the file so the name is
// held; when the file exists it picks another .txt name in the same directory and never writes
// into the existing file.
TEST_F(TempTextName, AnExistingFileIsNeverTaken) {
  ConversionJob job;
  job.tempTextPath = (dir_ / "story.txt").string();
  claimTempTextName(job);
  EXPECT_EQ(job.tempTextPath, (dir_ / "story.txt").string());
  EXPECT_TRUE(fs::exists(dir_ / "story.txt"));

  writeFile(dir_ / "story.txt", "the user's own notes");
  claimTempTextName(job);
  EXPECT_NE(job.tempTextPath, (dir_ / "story.txt").string());
  EXPECT_EQ(fs::path(job.tempTextPath).parent_path(), dir_);
  EXPECT_EQ(fs::path(job.tempTextPath).extension(), ".txt");
  EXPECT_TRUE(fs::exists(job.tempTextPath));
  EXPECT_EQ(readFile(dir_ / "story.txt"), "the user's own notes");
}

// A user interface that records what the driver showed.
class FakeUi : public ConverterUi {
 public:
  // The fields live in the fake, so a test sets the input before runConversion and reads back what
  // the driver wrote into them.
  DialogFields& fields() override { return fields_; }
  void readFields() override { ++reads; }
  void refreshFields() override { ++refreshes; }
  void showMessage(const char* text) override { messages.push_back(text); }
  void showResults(const ConversionResults& r) override {
    results.push_back(r);
    // The temporary text is read at this point, while the results are showing, because the tests
    // later compare it with what --extract prints.
    tempText = readFile(r.tempTextPath);  // still there while the results show
  }

  DialogFields fields_;
  int reads = 0;
  int refreshes = 0;
  std::vector<std::string> messages;
  std::vector<ConversionResults> results;
  std::string tempText;
};

class RunConversion : public TempDir {
 protected:
  // RTFLIBDIR points at the source tree's data directory, so the real palm-map and the other data
  // files are found.
  void SetUp() override {
    TempDir::SetUp();
    setenv("RTFLIBDIR", TAMSEL_SOURCE_DIR "/data", 1);
  }
};

// 1536 bytes show as "1.5" KB. Plain text serves as its own temporary text, so both paths and
// sizes match and the input is kept. The database starts with the title "BOOK" padded with zeros
// and carries "TEXtREAd", the PalmDOC type and creator, at offset 60.
TEST_F(RunConversion, PlainTextBecomesABook) {
  const fs::path input = dir_ / "BOOK.TXT";
  writeFile(input, std::string(1536, 'a'));
  FakeUi ui;
  ui.fields_.inputName = input.string();
  runConversion(ui);
  ASSERT_TRUE(ui.messages.empty()) << ui.messages[0];
  ASSERT_EQ(ui.results.size(), 1u);
  const ConversionResults& r = ui.results[0];
  EXPECT_EQ(r.inputPath, input.string());
  EXPECT_EQ(r.tempTextPath, input.string());  // the input is its own text
  EXPECT_EQ(r.inputSize, "1.5");
  EXPECT_EQ(r.tempTextSize, "1.5");
  EXPECT_EQ(r.outputPath, (dir_ / "BOOK.pdb").string());
  EXPECT_TRUE(fs::exists(input));  // plain text is never deleted
  const std::string db = readFile(dir_ / "BOOK.pdb");
  ASSERT_GE(db.size(), 32u);
  EXPECT_EQ(db.substr(0, 5), std::string("BOOK\0", 5));
  EXPECT_EQ(db.substr(60, 8), "TEXtREAd");
  EXPECT_EQ(ui.fields_.outputName, (dir_ / "BOOK.pdb").string());
  EXPECT_EQ(ui.fields_.title, "BOOK");
  // One read of the dialog fields before converting, one refresh after the output name and title
  // were written back into them.
  EXPECT_EQ(ui.reads, 1);
  EXPECT_EQ(ui.refreshes, 1);
}

TEST_F(RunConversion, ATypedTitleIsUsedAndKept) {
  writeFile(dir_ / "a.txt", "hello");
  FakeUi ui;
  ui.fields_.inputName = (dir_ / "a.txt").string();
  ui.fields_.title = "Typed Title";
  runConversion(ui);
  ASSERT_EQ(ui.results.size(), 1u);
  EXPECT_EQ(ui.fields_.title, "Typed Title");
  EXPECT_EQ(readFile(dir_ / "a.pdb").substr(0, 12), std::string("Typed Title\0", 12));
}

// The refresh count shows where each input stopped: an invalid name gets its message after one
// refresh, while an unknown type or an unopenable file stops with none. A fresh FakeUi per case
// keeps the counts apart.
TEST_F(RunConversion, RefusedInputs) {
  writeFile(dir_ / "old.pdb", "an earlier book");
  struct Case {
    std::string input;
    const char* message;
    int refreshes;
  } cases[] = {
      {"", "Invalid input filename", 1},
      {"*.rtf", "Invalid input filename", 1},
      {"*.txt", "Invalid input filename", 1},
      {(dir_ / "notes").string(), "Unknown file type", 0},
      {(dir_ / "book.doc").string(), "Unknown file type", 0},
      {(dir_ / "old.pdb").string(), "Unknown file type", 0},  // its own output name
      {(dir_ / "missing.txt").string(), "darevev: problem opening files", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    FakeUi ui;
    ui.fields_.inputName = c.input;
    runConversion(ui);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], c.message);
    EXPECT_TRUE(ui.results.empty());
    EXPECT_EQ(ui.refreshes, c.refreshes);
  }
  // The missing input made no output, and old.pdb, refused as an input, is left as it was.
  EXPECT_FALSE(fs::exists(dir_ / "missing.pdb"));
  EXPECT_EQ(readFile(dir_ / "old.pdb"), "an earlier book");
  // The unknown type still derived and stored its names.
  EXPECT_EQ(conversionJob().fileType, "txt");
}

// A library directory with no data files stops runConversion before it even reads the fields, so
// no output is made.
TEST_F(RunConversion, MissingLibraryStopsBeforeAnything) {
  writeFile(dir_ / "a.txt", "hello");
  setenv("RTFLIBDIR", (dir_ / "nolib").c_str(), 1);
  FakeUi ui;
  ui.fields_.inputName = (dir_ / "a.txt").string();
  runConversion(ui);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0], "Installation files are missing. See the Install.txt file.");
  EXPECT_EQ(ui.reads, 0);
  EXPECT_FALSE(fs::exists(dir_ / "a.pdb"));
}

// fileSizeKb gives 0 for a null, empty or missing path and for a directory alike.
TEST(FileSizeKb, MissingAndPresent) {
  EXPECT_EQ(fileSizeKb(nullptr), 0.0);
  EXPECT_EQ(fileSizeKb(""), 0.0);
  EXPECT_EQ(fileSizeKb("/nonexistent/file"), 0.0);
  EXPECT_EQ(fileSizeKb("/tmp"), 0.0);
}

// The program as a user runs it.
class CommandLine : public TempDir {
 protected:
  // Runs the built folioforge through the shell with RTFLIBDIR set for that command only, both
  // streams going to files; returns the exit status, or -1 when the program did not exit normally.
  // The arguments go into the shell line unquoted, and the mkdtemp paths hold no spaces.
  int run(const std::string& args, std::string* out, std::string* err) {
    const std::string o = (dir_ / "stdout").string(), e = (dir_ / "stderr").string();
    const std::string cmd = std::string("RTFLIBDIR=") + TAMSEL_SOURCE_DIR + "/data " +
                            TAMSEL_BIN_DIR + "/folioforge " + args + " >" + o + " 2>" + e;
    const int status = std::system(cmd.c_str());
    *out = readFile(o);
    *err = readFile(e);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(CommandLine, ConvertsAndReports) {
  writeFile(dir_ / "one.txt", std::string(2048, 'x'));
  writeFile(dir_ / "two.txt", "");
  std::string out, err;
  const std::string one = (dir_ / "one.txt").string(), two = (dir_ / "two.txt").string();
  ASSERT_EQ(run("--convert " + one + " " + two, &out, &err), 0) << err;
  EXPECT_EQ(err, "");
  auto kb = [](const fs::path& p) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", fileSizeKb(p.c_str()));
    return std::string(buf);
  };
  const std::string dir = dir_.string();
  EXPECT_EQ(out, "Input: " + one + " (2.0 KB)\nTemporary Text: " + one +
                     " (2.0 KB)\nOutput: " + dir + "/one.pdb (" + kb(dir_ / "one.pdb") +
                     " KB)\nInput: " + two + " (0.0 KB)\nTemporary Text: " + two +
                     " (0.0 KB)\nOutput: " + dir + "/two.pdb (0.1 KB)\n");
  EXPECT_EQ(fs::file_size(dir_ / "two.pdb"), 104u);
  EXPECT_EQ(readFile(dir_ / "two.pdb").substr(0, 4), std::string("two\0", 4));
}

// A failing input does not stop the others: x.doc gets one stderr line, good.txt is still
// converted with the title T, and the status is 1. An unknown option gives 2, --help gives 0 and
// lists --convert.
TEST_F(CommandLine, FailuresGiveStatusOneAndOneLineEach) {
  writeFile(dir_ / "good.txt", "text");
  std::string out, err;
  const std::string good = (dir_ / "good.txt").string();
  EXPECT_EQ(run("--convert --title T " + (dir_ / "x.doc").string() + " " + good, &out, &err), 1);
  EXPECT_EQ(err, "folioforge: Unknown file type\n");
  EXPECT_EQ(readFile(dir_ / "good.pdb").substr(0, 2), std::string("T\0", 2));
  EXPECT_EQ(run("--bogus", &out, &err), 2);
  EXPECT_EQ(run("--help", &out, &err), 0);
  EXPECT_NE(out.find("--convert"), std::string::npos);
}

}  // namespace

#include "convert/formatcodes.h"

namespace {

// static_assert checks these at compile time, so a wrong code byte stops the build and the fmt
// functions must be constexpr. First indent -2 gives 0xFE and -8 gives 0xF8; alignCode(4) gives
// 0x80.
TEST(FormatCodes, CodeBytes) {
  static_assert(fmt::firstIndentCode(-2) == 0xFE);
  static_assert(fmt::firstIndentCode(7) == 0xF7);
  static_assert(fmt::firstIndentCode(0) == 0xF0);
  static_assert(fmt::firstIndentCode(-8) == 0xF8);
  static_assert(fmt::bookmarkCode(11) == 0xDB);
  static_assert(fmt::redCode(3) == 0x93 && fmt::greenCode(1) == 0x95 && fmt::blueCode(0) == 0x98);
  static_assert(fmt::alignCode(3) == 0x83 && fmt::alignCode(4) == 0x80);
  static_assert(fmt::leftIndentCode(17) == 0xC1);
  // The style flags combine with |: normal size with bold, italic and underline is 0x47, large
  // size with bold is 0x64.
  EXPECT_EQ(fmt::kSizeNormal | fmt::kBold | fmt::kItalic | fmt::kUnderline, 0x47);
  EXPECT_EQ(fmt::kSizeLarge | fmt::kBold, 0x64);
}

}  // namespace

namespace {

// The Palm desktop software's settings for one user "Ann" (id 7) whose
// HotSync directory is C:\Palm and whose user directory is AnnD.
void writeHotSyncSetup(const fs::path& home) {
  // drive_c under the home stands for drive C, so C:\Palm\AnnD\Install becomes this directory; the
  // registry text names Ann as the last user and C:\Palm as the HotSync path.
  fs::create_directories(home / "drive_c/Palm/AnnD/Install");
  writeFile(home / "registry.reg",
            "REGEDIT4\n\n"
            "[HKEY_CURRENT_USER\\Software\\U.S. Robotics\\Pilot Desktop\\Preferences]\n"
            "\"LastUserName\"=\"Ann\"\n\n"
            "[HKEY_CURRENT_USER\\Software\\U.S. Robotics\\Pilot Desktop\\Core]\n"
            "\"Path\"=\"C:\\\\Palm\"\n\n"
            "[HKEY_CURRENT_USER\\Software\\U.S. Robotics\\Pilot Desktop\\HotSync Manager]\n\n");
  // std::string(n, '\0') and the four-byte constructor keep the zero bytes that a plain string
  // literal would end at.
  std::string users(1, '\x01');
  users += std::string(12, '\0');
  users += std::string("\x07\x00\x00\x00", 4);
  // The literals are split because a hex escape takes every hex digit after it: "\x03Ann" would
  // read \x03A as one escape.
  users +=
      "\x03"
      "Ann"
      "\x04"
      "AnnD";
  users += std::string(6, '\0');  // unused word, block length 0, skipped word
  users += std::string("\x01\x80", 2);
  writeFile(home / "drive_c/Palm/users.dat", users);
}

// The HotSync discovery runs once per process, so these run the program.
TEST_F(CommandLine, InstallWritesIntoTheUsersInstallDirectoryAndSetsTheFlag) {
  // With a HotSync user found, --install writes the book into that user's Install directory
  // instead of beside the input, and sets Install7, the flag for the user with id 7, to 1 in the
  // registry file.
  const fs::path home = dir_ / "home";
  writeHotSyncSetup(home);
  writeFile(dir_ / "book.txt", "for the handheld");
  std::string out, err;
  ASSERT_EQ(run("--convert --install " + (dir_ / "book.txt").string(), &out, &err), 0) << err;
  const fs::path expected = home / "drive_c/Palm/AnnD/Install/book.pdb";
  EXPECT_NE(out.find("Output: " + expected.string() + " ("), std::string::npos) << out;
  EXPECT_TRUE(fs::exists(expected));
  EXPECT_FALSE(fs::exists(dir_ / "book.pdb"));
  EXPECT_NE(readFile(home / "registry.reg").find("\"Install7\"=dword:00000001"), std::string::npos);

  // Converting again leaves the flag at 1.
  ASSERT_EQ(run("--convert --install " + (dir_ / "book.txt").string(), &out, &err), 0) << err;
  // The second conversion leaves the value at 1 rather than changing it.
  EXPECT_NE(readFile(home / "registry.reg").find("\"Install7\"=dword:00000001"), std::string::npos);
}

// Without the Install directory the output cannot be opened, the status is 1, and the registry
// file is compared byte for byte to show that no flag was written.
TEST_F(CommandLine, AMissingInstallDirectoryFailsAndSetsNoFlag) {
  const fs::path home = dir_ / "home";
  writeHotSyncSetup(home);
  fs::remove(home / "drive_c/Palm/AnnD/Install");
  const std::string registry = readFile(home / "registry.reg");
  writeFile(dir_ / "book.txt", "for the handheld");
  std::string out, err;
  EXPECT_EQ(run("--convert --install " + (dir_ / "book.txt").string(), &out, &err), 1);
  EXPECT_EQ(err, "folioforge: darevev: problem opening files\n");
  EXPECT_EQ(readFile(home / "registry.reg"), registry);
}

// With no HotSync settings under TAMSEL_HOME, --install falls back to the input's directory,
// reports nothing on stderr and creates no registry file.
TEST_F(CommandLine, InstallWithoutAHotSyncUserWritesBesideTheInput) {
  writeFile(dir_ / "book.txt", "no handheld here");
  std::string out, err;
  ASSERT_EQ(run("--convert --install " + (dir_ / "book.txt").string(), &out, &err), 0) << err;
  EXPECT_TRUE(fs::exists(dir_ / "book.pdb"));
  EXPECT_EQ(err, "");
  EXPECT_FALSE(fs::exists(dir_ / "home" / "registry.reg"));  // nothing written
}

}  // namespace

namespace {

TEST_F(RunConversion, AFailedConverterLeavesNoEmptyTemporaryTextButKeepsTheUsersFile) {
  writeFile(dir_ / "junk.pdf", "not a PDF at all");
  writeFile(dir_ / "notes.pdf", "not a PDF either");
  writeFile(dir_ / "notes.txt", "the user's notes");
  for (const char* name : {"junk.pdf", "notes.pdf"}) {
    SCOPED_TRACE(name);
    FakeUi ui;
    ui.fields_.inputName = (dir_ / name).string();
    runConversion(ui);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], "Error opening input file");
  }
  EXPECT_FALSE(fs::exists(dir_ / "junk.txt"));
  EXPECT_EQ(readFile(dir_ / "notes.txt"), "the user's notes");
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir_)) files += e.is_regular_file();
  EXPECT_EQ(files, 3);  // the two inputs and the user's notes, nothing else
}

}  // namespace

namespace {

// --extract gives back exactly the temporary text each converter wrote.
TEST_F(CommandLine, ExtractRoundTripsBooksOfEveryInputType) {
  // For each sample, --extract must print exactly the temporary text FakeUi captured during
  // runConversion; with --plain and -o it writes to the file, prints nothing, and the result holds
  // no 0x7F byte and is no longer than the full text.
  setenv("RTFLIBDIR", TAMSEL_SOURCE_DIR "/data", 1);
  for (const char* sample :
       {"river-journal.txt", "garden-notes.rtf", "harbour-guide.html", "lighthouse-log.pdf"}) {
    SCOPED_TRACE(sample);
    fs::copy_file(fs::path(TAMSEL_SOURCE_DIR) / "examples" / sample, dir_ / sample);
    FakeUi ui;
    ui.fields_.inputName = (dir_ / sample).string();
    runConversion(ui);
    ASSERT_TRUE(ui.messages.empty()) << ui.messages[0];
    ASSERT_FALSE(ui.tempText.empty());
    std::string out, err;
    // conversionJob() still holds the names from the last runConversion, which gives the book's
    // path.
    ASSERT_EQ(run("--extract " + conversionJob().outputPath, &out, &err), 0) << err;
    EXPECT_EQ(out, ui.tempText);
    const fs::path txt = dir_ / (std::string(sample) + ".out");
    ASSERT_EQ(
        run("--extract --plain -o " + txt.string() + " " + conversionJob().outputPath, &out, &err),
        0)
        << err;
    EXPECT_EQ(out, "");
    const std::string plain = readFile(txt);
    EXPECT_EQ(plain.find('\x7f'), std::string::npos);
    EXPECT_LE(plain.size(), ui.tempText.size());
  }
}

// A file without a PalmDOC header gives status 1 and a message starting with its path; rfind(...,
// 0) == 0 checks that prefix. A missing file and a directory also give 1. -o naming the book
// itself is refused and the book is unchanged; two inputs without -o are bad usage, 2.
TEST_F(CommandLine, ExtractRefusesWhatIsNotABook) {
  writeFile(dir_ / "random.pdb", std::string("\x01\x02garbage that is no database at all"));
  writeFile(dir_ / "book.txt", "text");
  std::string out, err;
  EXPECT_EQ(run("--extract " + (dir_ / "random.pdb").string(), &out, &err), 1);
  EXPECT_EQ(
      err.rfind("folioforge: " + (dir_ / "random.pdb").string() + ": not a PalmDOC e-book", 0), 0u)
      << err;
  EXPECT_EQ(out, "");
  EXPECT_EQ(run("--extract " + (dir_ / "missing.pdb").string(), &out, &err), 1);
  EXPECT_EQ(run("--extract " + dir_.string(), &out, &err), 1);
  ASSERT_EQ(run("--convert " + (dir_ / "book.txt").string(), &out, &err), 0) << err;
  // The text never replaces the book it comes from.
  const std::string book = readFile(dir_ / "book.pdb");
  EXPECT_EQ(run("--extract -o " + (dir_ / "book.pdb").string() + " " + (dir_ / "book.pdb").string(),
                &out, &err),
            1);
  EXPECT_EQ(readFile(dir_ / "book.pdb"), book);
  EXPECT_EQ(run("--extract " + (dir_ / "book.pdb").string() + " " + (dir_ / "book.pdb").string(),
                &out, &err),
            2);
}

// -o with one input names the book itself, while the title still comes from the input name; a
// directory puts each book there under its derived name. A file name with several inputs is bad
// usage (2), and an output equal to the input is refused with 1, leaving the input as it was.
TEST_F(CommandLine, OutputOptionNamesTheBookOrItsDirectory) {
  writeFile(dir_ / "a.txt", "first");
  writeFile(dir_ / "b.txt", "second");
  fs::create_directories(dir_ / "books");
  std::string out, err;
  ASSERT_EQ(run("--convert -o " + (dir_ / "mine.pdb").string() + " " + (dir_ / "a.txt").string(),
                &out, &err),
            0)
      << err;
  EXPECT_TRUE(fs::exists(dir_ / "mine.pdb"));
  EXPECT_FALSE(fs::exists(dir_ / "a.pdb"));
  EXPECT_EQ(readFile(dir_ / "mine.pdb").substr(0, 2),
            std::string("a\0", 2));  // title from the input
  ASSERT_EQ(run("--convert --output " + (dir_ / "books").string() + " " +
                    (dir_ / "a.txt").string() + " " + (dir_ / "b.txt").string(),
                &out, &err),
            0)
      << err;
  EXPECT_TRUE(fs::exists(dir_ / "books/a.pdb"));
  EXPECT_TRUE(fs::exists(dir_ / "books/b.pdb"));
  // Several inputs need a directory; an output that is the input is refused.
  EXPECT_EQ(run("--convert -o " + (dir_ / "x.pdb").string() + " " + (dir_ / "a.txt").string() +
                    " " + (dir_ / "b.txt").string(),
                &out, &err),
            2);
  EXPECT_EQ(run("--convert -o " + (dir_ / "a.txt").string() + " " + (dir_ / "a.txt").string(), &out,
                &err),
            1);
  EXPECT_EQ(err, "folioforge: The input file would be replaced by its own output\n");
  EXPECT_EQ(readFile(dir_ / "a.txt"), "first");
}

}  // namespace
