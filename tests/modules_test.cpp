// folioforge's modules (convert/modules.h), through the program: each
// command line maps only the large libraries it needs, the HTML and PDF
// books made through the modules are the ones the linked-in converters make,
// the dialog starts from its module, and a missing or broken module is
// reported as a message, not a crash.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "convert/cli.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

using testfiles::readFile;
using testfiles::writeFile;

fs::path sample(const char* name) { return fs::path(TAMSEL_SOURCE_DIR) / "examples" / name; }

struct Outcome {
  int status = -1;
  std::string out, err;
};

class Modules : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("modules_test_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "home");
    setenv("TAMSEL_HOME", (dir_ / "home").c_str(), 1);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs `PROGRAM ARGS` in the test directory with the environment
  // assignments `env` in front.
  Outcome run(const fs::path& program, const std::string& args, const std::string& env = "") {
    const fs::path out = dir_ / "stdout", err = dir_ / "stderr";
    const std::string cmd = "cd '" + dir_.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY " +
                            "-u QT_QPA_PLATFORM " + env + " '" + program.string() + "' " + args +
                            " >'" + out.string() + "' 2>'" + err.string() + "' </dev/null";
    Outcome r;
    const int status = std::system(cmd.c_str());
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = readFile(out);
    r.err = readFile(err);
    return r;
  }

  fs::path dir_;
};

const fs::path kProgram = TAMSEL_BIN_DIR "/folioforge";

// Under LD_DEBUG=files the dynamic loader names every object it maps, the
// ones the program needs at start and the ones it loads later alike.
TEST_F(Modules, EachCommandLineMapsOnlyTheLibrariesItNeeds) {
  for (const char* name :
       {"river-journal.txt", "garden-notes.rtf", "harbour-guide.html", "lighthouse-log.pdf"}) {
    fs::copy_file(sample(name), dir_ / name);
  }
  struct Case {
    const char* args;
    bool opensp, poppler, qt;
  };
  const Case cases[] = {
      {"--version", false, false, false},
      {"--help", false, false, false},
      {"--convert river-journal.txt", false, false, false},
      {"--convert garden-notes.rtf", false, false, false},
      {"--extract garden-notes.pdb", false, false, false},
      {"--convert river-journal.txt garden-notes.rtf", false, false, false},
      {"--convert harbour-guide.html", true, false, false},
      {"--convert lighthouse-log.pdf", false, true, false},
      {"--convert garden-notes.rtf harbour-guide.html lighthouse-log.pdf", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Outcome r = run(kProgram, c.args, "LD_DEBUG=files");
    EXPECT_EQ(r.status, 0) << r.err;
    // The C library is always there: the loader did report.
    ASSERT_NE(r.err.find("file=libc.so.6"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("libosp.so") != std::string::npos, c.opensp);
    EXPECT_EQ(r.err.find("libpoppler.so") != std::string::npos, c.poppler);
    EXPECT_EQ(r.err.find("libQt6") != std::string::npos, c.qt);
  }
}

// The books of the HTML and PDF samples made by the program, through its
// modules, are the bytes that the converters linked into this test make.
TEST_F(Modules, ModuleBooksMatchTheLinkedConverters) {
  for (const char* name : {"harbour-guide.html", "lighthouse-log.pdf"}) {
    SCOPED_TRACE(name);
    fs::copy_file(sample(name), dir_ / name, fs::copy_options::overwrite_existing);
    for (const char* options : {"", "--plain"}) {
      const Outcome r =
          run(kProgram, std::string("--convert ") + options + " -o program.pdb " + name);
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");

      CliSettings settings;
      settings.plain = *options != '\0';
      settings.output = (dir_ / "linked.pdb").string();
      settings.inputs = {(dir_ / name).string()};
      ASSERT_EQ(runHeadless("modules_test", settings), 0);
      EXPECT_EQ(readFile(dir_ / "program.pdb"), readFile(dir_ / "linked.pdb")) << options;
    }
  }
}

// The dialog: started on the offscreen platform, it maps its module and Qt
// and is still running (waiting for the user) a second later.
TEST_F(Modules, DialogStartsFromItsModule) {
  fs::copy_file(sample("garden-notes.rtf"), dir_ / "garden-notes.rtf");
  const fs::path err = dir_ / "stderr";
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (freopen(err.c_str(), "w", stderr) == nullptr || chdir(dir_.c_str()) != 0) _exit(127);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    execl(kProgram.c_str(), "folioforge", "garden-notes.rtf", static_cast<char*>(nullptr));
    _exit(127);
  }
  const fs::path maps = "/proc/" + std::to_string(pid) + "/maps";
  bool mapped = false, exited = false;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!mapped && !exited && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    exited = waitpid(pid, &status, WNOHANG) == pid;
    const std::string m = readFile(maps);
    mapped =
        m.find("/dialog.so") != std::string::npos && m.find("libQt6Widgets") != std::string::npos;
  }
  if (mapped) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    exited = waitpid(pid, &status, WNOHANG) == pid;
  }
  if (!exited) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  EXPECT_TRUE(mapped);
  EXPECT_FALSE(exited) << "status " << status << ": " << readFile(err);
}

// A copy of the program in a tree of its own, with the modules directory
// as each case leaves it: a missing or unusable module makes one message
// and a failed file, and every other file still converts.
TEST_F(Modules, MissingOrBrokenModulesAreReported) {
  const fs::path bin = dir_ / "tree" / "bin";
  const fs::path modules = bin / TAMSEL_MODULE_RELDIR;
  fs::create_directories(bin);
  fs::create_directories(modules);
  fs::copy_file(kProgram, bin / "folioforge");
  for (const char* name : {"garden-notes.rtf", "harbour-guide.html", "lighthouse-log.pdf"}) {
    fs::copy_file(sample(name), dir_ / name);
  }
  const fs::path built = fs::path(TAMSEL_BIN_DIR) / TAMSEL_MODULE_RELDIR;
  const std::string html = (modules / "html.so").lexically_normal().string();
  const std::string pdf = (modules / "pdf.so").lexically_normal().string();

  struct Case {
    const char* name;
    void (*prepare)(const fs::path& modules, const fs::path& built);
    const char* args;
    const char* env;
    int status;
    std::string err;  // the start of standard error
  };
  const Case cases[] = {
      {"html.so is an empty file",
       [](const fs::path& m, const fs::path&) { writeFile(m / "html.so", ""); },
       "--convert harbour-guide.html garden-notes.rtf", "", 1,
       "folioforge: The HTML converter cannot be loaded: " + html + ": "},
      {"pdf.so is another module",
       [](const fs::path& m, const fs::path& b) { fs::copy_file(b / "html.so", m / "pdf.so"); },
       "--convert lighthouse-log.pdf", "", 1,
       "folioforge: The PDF converter " + pdf +
           " does not belong to this program (version " TAMSEL_VERSION ")\n"},
      {"dialog.so is not a shared object",
       [](const fs::path& m, const fs::path&) { writeFile(m / "dialog.so", "not a module"); },
       "garden-notes.rtf", "QT_QPA_PLATFORM=offscreen", 1,
       "folioforge: The dialog cannot be loaded: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare(modules, built);
    fs::remove(dir_ / "garden-notes.pdb");
    const Outcome r = run(bin / "folioforge", c.args, c.env);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << r.err;
    // One line, and nothing left of the failed file.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "harbour-guide.txt"));
    EXPECT_FALSE(fs::exists(dir_ / "harbour-guide.pdb"));
    EXPECT_FALSE(fs::exists(dir_ / "lighthouse-log.txt"));
    EXPECT_FALSE(fs::exists(dir_ / "lighthouse-log.pdb"));
    if (std::string(c.args).find("garden-notes.rtf") != std::string::npos &&
        std::string(c.args).starts_with("--convert")) {
      EXPECT_TRUE(fs::exists(dir_ / "garden-notes.pdb"));
      EXPECT_NE(r.out.find("Output: garden-notes.pdb"), std::string::npos) << r.out;
    }
  }

  // No module at all: the message names every place looked in. (Where
  // folioforge is installed on this machine, its modules would be found.)
  fs::remove_all(modules);
  if (fs::exists(TAMSEL_MODULE_DIR "/html.so")) GTEST_SKIP() << "folioforge is installed";
  const Outcome r = run(bin / "folioforge", "--convert harbour-guide.html");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "folioforge: The HTML converter is not installed: there is no " + html +
                       " nor " TAMSEL_MODULE_DIR "/html.so\n");
}

}  // namespace
