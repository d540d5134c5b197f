// Tests of the setup steps and of `setup --batch`: the registry value and its
// results, the PATH line appended once per run, the window text, a current
// directory that has gone, and the converters' library check finding the
// recorded directory with RTFLIBDIR unset.
#include "setup/setup.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "convert/library.h"
#include "platform/registry.h"
#include "platform/system.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

using testfiles::readFile;

void writeFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  testfiles::writeFile(path, bytes);
}

// The string value name of key, read through the store; "<missing>" when the
// key or value is absent.
std::string registryString(const char* key, const char* name) {
  platform::RegKey k = nullptr;
  if (platform::regOpenKey(key, &k) != platform::kRegOk) return "<missing>";
  unsigned char buf[4096];
  uint32_t size = sizeof buf;
  uint32_t type = 0;
  const long r = platform::regQueryValue(k, name, &type, buf, &size);
  platform::regCloseKey(k);
  if (r != platform::kRegOk || type != platform::kRegSz) return "<missing>";
  return std::string(reinterpret_cast<const char*>(buf), size > 0 ? size - 1 : 0);
}

// A fresh TAMSEL_HOME (and a scratch directory) for each test; RTFLIBDIR is
// unset so that the library check has to use the registry.
class SetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/setup_test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    home_ = root_ / "home";
    setenv("TAMSEL_HOME", home_.c_str(), 1);
    unsetenv("RTFLIBDIR");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  fs::path autoexec() const { return home_ / "drive_c" / "AUTOEXEC.BAT"; }

  struct Run {
    int status;
    std::string out, err;
  };

  // Runs `setup ARGS` with its current directory `dir` (removed first when
  // `removeDir`, so that the directory is gone while setup runs).
  Run runSetup(const fs::path& dir, const std::string& args = "--batch", bool removeDir = false,
               const std::string& env = "") {
    const fs::path out = root_ / "stdout", err = root_ / "stderr";
    std::string cmd = "cd '" + dir.string() + "' && ";
    if (removeDir) cmd += "rmdir '" + dir.string() + "' && ";
    cmd += "TAMSEL_HOME='" + home_.string() + "' " + env + " exec '" + std::string(TAMSEL_BIN_DIR) +
           "/setup' " + args + " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int raw = std::system(cmd.c_str());
    Run run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(out), readFile(err)};
    return run;
  }

  fs::path root_, home_;
};

TEST_F(SetupTest, WriteRegistryValueResults) {
  // Opened or created, set: 0, and the value reads back without any
  // trailing NUL of its own.
  EXPECT_EQ(writeRegistryValue("Software\\Tamsel", "Directory", "/opt/lib"), 0);
  EXPECT_EQ(registryString("Software\\Tamsel", "Directory"), "/opt/lib");
  // The key exists now: it is opened and the value replaced.
  EXPECT_EQ(writeRegistryValue("Software\\Tamsel", "Directory", "/srv/lib"), 0);
  EXPECT_EQ(registryString("Software\\Tamsel", "Directory"), "/srv/lib");
  // No value name: 1, and nothing written.
  EXPECT_EQ(writeRegistryValue("Software\\Other", nullptr, "x"), 1);
  EXPECT_EQ(writeRegistryValue("Software\\Other", "", "x"), 1);
  EXPECT_EQ(registryString("Software\\Tamsel", ""), "<missing>");
  // A value the store refuses to set: 2.
  EXPECT_EQ(writeRegistryValue("Software\\Tamsel", "Bad\nName", "x"), 2);

  // A store that cannot be written at all: the key can be neither opened nor
  // created.
  writeFile(root_ / "plainfile", "not a directory");
  setenv("TAMSEL_HOME", (root_ / "plainfile" / "home").c_str(), 1);
  EXPECT_EQ(writeRegistryValue("Software\\Tamsel", "Directory", "/opt/lib"), 1);
}

TEST_F(SetupTest, ResultTexts) {
  EXPECT_EQ(setupResultText(0, "/usr/share/folioforge"), "Setup Succeeded: /usr/share/folioforge");
  EXPECT_EQ(setupResultText(1, "/x"), "Setup Failed: 1\n");
  EXPECT_EQ(setupResultText(2, "/x"), "Setup Failed: 2\n");
  EXPECT_EQ(setupResultText(kNoDirectory, kNoCurrentDirectory), "Setup Failed: Can't get cws\n");
  EXPECT_EQ(recordLibraryDirectory(kNoCurrentDirectory), kNoDirectory);
  EXPECT_FALSE(fs::exists(home_));
  // A directory far longer than a Windows path buffer is shown whole.
  const std::string longDir = "/" + std::string(600, 'd');
  EXPECT_EQ(setupResultText(0, longDir), "Setup Succeeded: " + longDir);
}

TEST_F(SetupTest, AppendPathLineCreatesTheFileAndAppends) {
  ASSERT_FALSE(fs::exists(home_));
  ASSERT_TRUE(appendPathLine("/a b/lib"));
  EXPECT_EQ(readFile(autoexec()), "set PATH=%PATH%;/a b/lib\n");
  writeFile(autoexec(), "@echo off\r\n");
  ASSERT_TRUE(appendPathLine("/c"));
  EXPECT_EQ(readFile(autoexec()), "@echo off\r\nset PATH=%PATH%;/c\n");
  // Drive C's directory cannot be made.
  writeFile(root_ / "file", "x");
  setenv("TAMSEL_HOME", (root_ / "file").c_str(), 1);
  EXPECT_FALSE(appendPathLine("/c"));
}

TEST_F(SetupTest, BatchRecordsTheDirectoryAndAppendsOneLinePerRun) {
  const fs::path dir = root_ / "library dir";
  fs::create_directories(dir);
  const std::string d = fs::canonical(dir).string();

  // --batch never starts Qt: a platform plugin that does not exist would
  // abort it.
  Run first = runSetup(dir, "--batch", false, "QT_QPA_PLATFORM=no-such-platform");
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, "Setup Succeeded: " + d + "\n");
  // The missing registry file was created and holds the directory.
  EXPECT_TRUE(fs::exists(home_ / "registry.reg"));
  EXPECT_EQ(registryString("Software\\Tamsel", "Directory"), d);
  EXPECT_EQ(readFile(autoexec()), "set PATH=%PATH%;" + d + "\n");

  Run second = runSetup(dir);
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(readFile(autoexec()), "set PATH=%PATH%;" + d + "\nset PATH=%PATH%;" + d + "\n");
}

TEST_F(SetupTest, BatchFailures) {
  // TAMSEL_HOME below a regular file: nothing can be written.
  writeFile(root_ / "plainfile", "x");
  home_ = root_ / "plainfile" / "home";
  Run run = runSetup(root_);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "Setup Failed: 1\n");

  // A current directory that no longer exists: nothing is recorded (the
  // directory of an earlier run stays), and the run fails.
  home_ = root_ / "home";
  ASSERT_EQ(writeRegistryValue("Software\\Tamsel", "Directory", "/earlier"), 0);
  const fs::path gone = root_ / "gone";
  fs::create_directories(gone);
  run = runSetup(gone, "--batch", true);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out, "Setup Failed: Can't get cws\n");
  EXPECT_EQ(registryString("Software\\Tamsel", "Directory"), "/earlier");
  EXPECT_FALSE(fs::exists(autoexec()));
}

TEST_F(SetupTest, CommandLine) {
  Run run = runSetup(root_, "--bogus");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("unknown argument --bogus"), std::string::npos);
  EXPECT_FALSE(fs::exists(home_));
  run = runSetup(root_, "--help");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("Usage: setup [--batch]"), std::string::npos);
  // Without --batch the window needs a display; without one nothing is done.
  run = runSetup(root_, "", false, "DISPLAY= WAYLAND_DISPLAY= QT_QPA_PLATFORM=");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("run \"setup --batch\" instead"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(home_));
}

TEST_F(SetupTest, ConvertersFindTheRecordedDirectory) {
  // The library check fails before setup and passes after it, with
  // RTFLIBDIR unset, taking the directory from the registry.
  const fs::path lib = root_ / "lib";
  fs::create_directories(lib);
  writeFile(lib / "palm-map", readFile(fs::path(TAMSEL_SOURCE_DIR) / "data" / "palm-map"));
  EXPECT_STREQ(checkLibraryDirectory(),
               "RTFLIBDIR environment variable not set. See the Install.txt file.");

  Run run = runSetup(lib);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(checkLibraryDirectory(), nullptr);
  const char* env = std::getenv("RTFLIBDIR");
  ASSERT_NE(env, nullptr);
  EXPECT_EQ(std::string(env), fs::canonical(lib).string());
  unsetenv("RTFLIBDIR");
}

}  // namespace
