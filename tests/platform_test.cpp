// Tests of the Windows replacement layer: the REGEDIT4 registry store (format,
// escapes, Windows query semantics, locking between processes, refusal to
// overwrite a file it cannot parse) and the path and environment helpers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/system.h"
#include "test_files.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

using testfiles::readFile;
using testfiles::writeFile;

// Sets an environment variable for the life of the object, then restores it.
class ScopedEnv {
 public:
  // Remembers the current value before touching the variable. old_ stays empty only when the
  // variable was absent, and that tells the destructor whether to set it back or remove it. A null
  // value unsets the variable for the object's life.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  // Undoes what the constructor recorded: a variable that existed gets its old text back, and one
  // that did not is removed again. Nested ScopedEnv objects for the same name therefore unwind
  // correctly when they are destroyed in reverse order.
  ~ScopedEnv() {
    if (old_) {
      setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Every test gets a fresh TAMSEL_HOME.
class PlatformTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the XXXXXX in place, which is why it is given the string's own writable
  // buffer. A failed mkdtemp ends the test before any registry call runs. TAMSEL_HOME is pointed
  // at the new directory last, once dir_ is known, so every registry call in the test reads and
  // writes only there.
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "platform_test.XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    home_.emplace("TAMSEL_HOME", dir_.c_str());
  }
  void TearDown() override {
    // Restores TAMSEL_HOME before the directory is deleted. The error_code overload keeps a failed
    // removal from throwing out of TearDown.
    home_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Where the store is expected inside TAMSEL_HOME; the first format test checks that
  // registryFilePath agrees.
  fs::path storeFile() const { return dir_ / "registry.reg"; }

  // Files in TAMSEL_HOME other than the store and its lock (left-over
  // temporary files would show here).
  std::vector<std::string> strayFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      std::string name = entry.path().filename().string();
      // The lock file may remain between calls, so it is not counted as stray.
      if (name != "registry.reg" && name != "registry.reg.lock") names.push_back(name);
    }
    return names;
  }

  fs::path dir_;
  // Optional so the override can be built in SetUp after dir_ exists, and dropped in TearDown
  // before the directory goes.
  std::optional<ScopedEnv> home_;
};

// Sets a string value (without terminator) under a key, creating the key.
long setString(const char* keyPath, const char* name, const std::string& data) {
  RegKey key = nullptr;
  long rc = regCreateKey(keyPath, &key);
  if (rc != kRegOk) return rc;
  // The size passed is data.size(), without a terminating NUL. The store adds the terminator
  // itself, as the query size test shows: three bytes are stored and four are reported.
  rc = regSetValue(key, name, kRegSz, reinterpret_cast<const unsigned char*>(data.data()),
                   static_cast<uint32_t>(data.size()));
  // The key is closed whether or not the set succeeded. When creation fails there is no key to
  // close, so rc is returned at once.
  regCloseKey(key);
  return rc;
}

// Reads a string value through a freshly opened key; nullopt on any failure.
std::optional<std::string> getString(const char* keyPath, const char* name) {
  RegKey key = nullptr;
  if (regOpenKey(keyPath, &key) != kRegOk) return std::nullopt;
  uint32_t size = 0;
  uint32_t type = 0;
  std::optional<std::string> result;
  // The first query passes no buffer and only learns the size. That size counts the terminator, so
  // it must be at least one. A value of another type, or a missing value, leaves result empty.
  if (regQueryValue(key, name, &type, nullptr, &size) == kRegOk && type == kRegSz && size >= 1) {
    std::vector<unsigned char> buf(size);
    uint32_t got = size;
    // The second read must fill exactly the size reported and end in NUL, and the terminator is
    // then dropped. Example: a stored "abc" reports size 4, reads a, b, c and NUL, and returns
    // "abc".
    if (regQueryValue(key, name, &type, buf.data(), &got) == kRegOk && got == size &&
        buf[size - 1] == '\0') {
      result = std::string(buf.begin(), buf.end() - 1);
    }
  }
  regCloseKey(key);
  return result;
}

// ---- File format ----

TEST_F(PlatformTest, WritesRegedit4FileWithParentsEscapesAndDwords) {
  // Nothing exists before the first write, so this also checks that the store file is created on
  // demand.
  EXPECT_FALSE(fs::exists(storeFile()));
  // The data holds a backslash and two quotes. The expected file below shows the backslash doubled
  // and each quote preceded by a backslash.
  ASSERT_EQ(setString("Software\\Tamsel", "Directory", "C:\\lib \"x\""), kRegOk);
  RegKey key = nullptr;
  ASSERT_EQ(regOpenKey("Software\\Tamsel", &key), kRegOk);
  // DWORD data is given as four little-endian bytes: 0x1a,0,0,0 is the number 26, written as
  // dword:0000001a.
  const unsigned char dword[4] = {0x1a, 0, 0, 0};
  EXPECT_EQ(regSetValue(key, "Install12", kRegDword, dword, 4), kRegOk);
  // A null name sets the key's default value, which the file writes as @ instead of a quoted name.
  EXPECT_EQ(regSetValue(key, nullptr, kRegSz, reinterpret_cast<const unsigned char*>("d"), 1),
            kRegOk);
  regCloseKey(key);

  // Creating Software\Tamsel also wrote its parent as an empty section. Every section is followed
  // by one blank line, and values appear in the order they were set.
  EXPECT_EQ(readFile(storeFile()),
            "REGEDIT4\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software]\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software\\Tamsel]\n"
            "\"Directory\"=\"C:\\\\lib \\\"x\\\"\"\n"
            "\"Install12\"=dword:0000001a\n"
            "@=\"d\"\n"
            "\n");
  EXPECT_EQ(std::string(registryFilePath()), storeFile().string());
  // No temporary file from the rewrite remains once the writes are done.
  EXPECT_TRUE(strayFiles().empty());
}

// Names and data that could break the line structure or the escapes. All rows
// go into one key so that an escape that bleeds into the next line shows.
TEST_F(PlatformTest, AwkwardNamesAndStringsRoundTrip) {
  std::string everyByte;
  // Byte 0 is left out because a NUL ends a string value, as the junk case in the query size test
  // shows.
  for (int b = 1; b < 256; ++b) everyByte.push_back(static_cast<char>(b));
  const struct {
    const char* key;
    const char* name;
    std::string data;
  } kCases[] = {
      {"Q", "quote\"d", "say \"hi\""},
      {"Q", "back\\slash", "C:\\dir\\"},
      {"Q", "trailing backslash", "\\"},
      {"Q", "escaped quote at end", "\\\""},
      {"Q",
       "\xc3\x9cnic\xc3\xb6"
       "de",
       "caf\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x93\x96"},
      {"Q", "latin1 \xe9", "\x80\x92\xa0\xff"},
      {"Q", "a=b", "x=\"y\"=z"},
      {"Q", "[section]", "[HKEY_CURRENT_USER\\Fake]"},
      {"Q", "@", "; not a comment"},
      {"Q", "empty", ""},
      {"Q", "spaces", "  padded  "},
      {"Q", "newlines", "line1\nline2\r\nline3\r"},
      {"Q", "every byte", everyByte},
      {"Key=[x]\\Sub]", "v", "in an awkward key"},
      {"\xc3\xa9t\xc3\xa9\\;x", "v", "utf-8 key"},
  };
  // Every row is written before any is read back, so each later rewrite of the file must have kept
  // all earlier rows intact.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(setString(c.key, c.name, c.data), kRegOk);
  }
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(getString(c.key, c.name), c.data);
  }
  // The file stays line-structured: the header, then only sections, values
  // and blank lines.
  std::istringstream lines(readFile(storeFile()));
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  EXPECT_EQ(line, "REGEDIT4");
  // Data holding newlines must therefore be escaped within its line instead of breaking it.
  while (std::getline(lines, line)) {
    EXPECT_TRUE(line.empty() || line[0] == '[' || line[0] == '"' || line[0] == '@') << line;
  }
}

TEST_F(PlatformTest, ReadsHandWrittenFileAndKeepsWhatItDoesNotKnow) {
  // The file is hand-written, with CRLF line ends, a comment and a lower-case hive name. It also
  // has hex data, a value continued onto a second line by a trailing backslash, an upper-case
  // DWORD with trailing spaces, and a section in another hive.
  writeFile(storeFile(),
            "REGEDIT4\r\n\r\n"
            "; written by hand\r\n"
            "[hkey_current_user\\Software\\Palm]\r\n"
            "\"Bin\"=hex:01,02,ff\r\n"
            "\"Long\"=hex(1):61,62,\\\r\n"
            "  63,00\r\n"
            "\"N\"=dword:1A  \r\n"
            "\r\n"
            "[HKEY_LOCAL_MACHINE\\Other]\r\n"
            "\"x\"=\"y\"\r\n");
  // hex(1) data is read as a string value: the continuation joins 61,62,63,00, and getString drops
  // the terminator to give "abc".
  EXPECT_EQ(getString("Software\\Palm", "Long"), "abc");
  RegKey key = nullptr;
  // The section was written in a different case from this path, yet it opens.
  ASSERT_EQ(regOpenKey("software\\palm", &key), kRegOk);
  unsigned char buf[8] = {};
  uint32_t size = sizeof buf;
  uint32_t type = 0;
  ASSERT_EQ(regQueryValue(key, "N", &type, buf, &size), kRegOk);
  EXPECT_EQ(type, kRegDword);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(buf[0], 0x1a);
  size = sizeof buf;
  ASSERT_EQ(regQueryValue(key, "Bin", &type, buf, &size), kRegOk);
  // hex: data is kept as type 3, with its bytes as given.
  EXPECT_EQ(type, 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), size), "\x01\x02\xff");

  // A write keeps the other hive and the binary value.
  ASSERT_EQ(regSetValue(key, "New", kRegSz, reinterpret_cast<const unsigned char*>("1"), 1),
            kRegOk);
  regCloseKey(key);
  std::string text = readFile(storeFile());
  // After the write, the whole file comes back with LF line ends, yet the hex value keeps its hex
  // form.
  EXPECT_NE(text.find("\"Bin\"=hex:01,02,ff\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\Other]\n\"x\"=\"y\"\n"), std::string::npos) << text;
  EXPECT_EQ(getString("Software\\Palm", "Long"), "abc");
  // The section in the other hive stays in the file but no key path reaches it, because these
  // calls resolve paths under HKEY_CURRENT_USER only.
  EXPECT_EQ(regOpenKey("Other", &key), kRegNotFound);
}

// ---- Unparseable stores ----

TEST_F(PlatformTest, UnparseableStoreIsNeverOverwritten) {
  const struct {
    const char* name;
    std::string bytes;
  } kCases[] = {
      {"no header", "[HKEY_CURRENT_USER\\A]\n\"v\"=\"1\"\n"},
      {"other header", "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n"},
      {"value before any section", "REGEDIT4\n\n\"v\"=\"1\"\n"},
      {"unknown escape", "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n\"v\"=\"C:\\dir\"\n"},
      {"unterminated string", "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n\"v\"=\"abc\n"},
      {"text after string", "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n\"v\"=\"a\" b\n"},
      {"bad dword", "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n\"v\"=dword:12345678x\n"},
      {"dword too long", "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n\"v\"=dword:123456789\n"},
      {"bad hex", "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n\"v\"=hex:1,2\n"},
      {"unclosed section", "REGEDIT4\n\n[HKEY_CURRENT_USER\\A\n"},
      {"deleting section", "REGEDIT4\n\n[-HKEY_CURRENT_USER\\A]\n"},
      {"stray text", "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\nhello\n"},
      {"binary junk", std::string("REGEDIT4\n\n\x00\xff\x01", 13)},
  };
  // Each case builds a sound store, opens a key, then replaces the file's bytes. Every later call
  // must fail with kRegError, instead of reporting not found or rewriting the file.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // A key opened while the store was sound.
    fs::remove(storeFile());
    // Removing the store first keeps the previous case's bad bytes from failing this setup write.
    ASSERT_EQ(setString("A", "v", "1"), kRegOk);
    RegKey key = nullptr;
    ASSERT_EQ(regOpenKey("A", &key), kRegOk);

    writeFile(storeFile(), c.bytes);
    // The handle was opened on a sound file, so this failure shows that a call reads the file
    // again instead of relying on what it saw at open time.
    EXPECT_EQ(regSetValue(key, "v", kRegSz, reinterpret_cast<const unsigned char*>("2"), 1),
              kRegError);
    RegKey created = nullptr;
    EXPECT_EQ(regCreateKey("B", &created), kRegError);
    // A failed create leaves the out handle null.
    EXPECT_EQ(created, nullptr);
    uint32_t size = 0;
    EXPECT_EQ(regQueryValue(key, "v", nullptr, nullptr, &size), kRegError);
    RegKey opened = nullptr;
    EXPECT_EQ(regOpenKey("A", &opened), kRegError);
    regCloseKey(key);

    // The bytes are exactly as written, and none of the refused calls left a temporary file
    // behind.
    EXPECT_EQ(readFile(storeFile()), c.bytes);
    EXPECT_TRUE(strayFiles().empty());
  }
}

// ---- Keys and names ----

TEST_F(PlatformTest, OpenAndCreateKeys) {
  RegKey key = nullptr;
  // Reading an absent store finds nothing and creates nothing.
  EXPECT_EQ(regOpenKey("Software\\Tamsel", &key), kRegNotFound);
  EXPECT_EQ(key, nullptr);
  EXPECT_FALSE(fs::exists(storeFile()));

  // One call creates every missing key on the path, parents included.
  ASSERT_EQ(regCreateKey("Software\\Palm Computing\\Pilot Desktop\\Core", &key), kRegOk);
  ASSERT_NE(key, nullptr);
  regCloseKey(key);
  // Leading and trailing backslashes and a doubled separator are ignored, and the empty path opens
  // the root. Each of these opens without error.
  for (const char* path :
       {"Software", "Software\\Palm Computing\\Pilot Desktop",
        "Software\\Palm Computing\\Pilot Desktop\\Core\\", "\\Software\\\\Palm Computing", ""}) {
    SCOPED_TRACE(path);
    key = nullptr;
    EXPECT_EQ(regOpenKey(path, &key), kRegOk);
    regCloseKey(key);
  }
  // A key matches only by its whole name. A prefix of a name, a longer name, or a child that was
  // never created is not found.
  for (const char* path : {"Software\\Palm", "Software\\Palm Computing\\Pilot Desktop\\Cor",
                           "Software\\Palm Computing\\Pilot Desktop\\Core\\Sub"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(regOpenKey(path, &key), kRegNotFound);
  }
  // A key that exists only as a parent in a hand-written file opens too.
  writeFile(storeFile(), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Only\\Child]\n");
  EXPECT_EQ(regOpenKey("Only", &key), kRegOk);
  regCloseKey(key);

  // Creating an existing key leaves the file as it is.
  std::string before = readFile(storeFile());
  // The existing key is found through a different case, and nothing is rewritten. The file stays
  // byte for byte as before, with no section added for Only.
  ASSERT_EQ(regCreateKey("only\\child", &key), kRegOk);
  regCloseKey(key);
  EXPECT_EQ(readFile(storeFile()), before);
}

TEST_F(PlatformTest, NamesMatchWithoutRegardToCaseAndKeepTheirCase) {
  ASSERT_EQ(setString("Software\\Tamsel", "Directory", "/one"), kRegOk);
  EXPECT_EQ(getString("SOFTWARE\\tamsel", "DIRECTORY"), "/one");
  // This write matches the existing value through different case, so it replaces the data. The key
  // and value names keep the case they were first written with, as the file below shows.
  ASSERT_EQ(setString("software\\TAMSEL", "directory", "/two"), kRegOk);
  ASSERT_EQ(setString("SOFTWARE\\TAMSEL\\Sub", "x", "1"), kRegOk);
  EXPECT_EQ(getString("Software\\Tamsel", "Directory"), "/two");
  EXPECT_EQ(readFile(storeFile()),
            "REGEDIT4\n\n"
            "[HKEY_CURRENT_USER\\Software]\n\n"
            "[HKEY_CURRENT_USER\\Software\\Tamsel]\n"
            "\"Directory\"=\"/two\"\n\n"
            "[HKEY_CURRENT_USER\\Software\\Tamsel\\Sub]\n"
            "\"x\"=\"1\"\n\n");
  // Case folding is ASCII only: other bytes must match exactly.
  ASSERT_EQ(setString("K", "\xc3\xa9", "lower"), kRegOk);
  // The two names differ only in non-ASCII bytes, which are compared exactly, so the query finds
  // nothing.
  EXPECT_EQ(getString("K", "\xc3\x89"), std::nullopt);
}

// A CR or LF in a key or value name would break the line format, so it is refused. Afterwards the
// file holds only the Good section, with no trace of the refused names.
TEST_F(PlatformTest, RefusesNamesWithLineBreaks) {
  RegKey key = nullptr;
  EXPECT_EQ(regCreateKey("Bad\nKey", &key), kRegError);
  EXPECT_EQ(regCreateKey("Bad\rKey", &key), kRegError);
  ASSERT_EQ(regCreateKey("Good", &key), kRegOk);
  EXPECT_EQ(regSetValue(key, "a\nb", kRegSz, reinterpret_cast<const unsigned char*>("x"), 1),
            kRegError);
  regCloseKey(key);
  EXPECT_EQ(readFile(storeFile()), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Good]\n\n");
}

// ---- Values ----

TEST_F(PlatformTest, StringQuerySizeSemantics) {
  RegKey key = nullptr;
  ASSERT_EQ(regCreateKey("S", &key), kRegOk);
  // Stored without a terminator; queries report the size with the terminator added, 3 + 1 = 4.
  const unsigned char kNoNul[] = {'a', 'b', 'c'};
  ASSERT_EQ(regSetValue(key, "v", kRegSz, kNoNul, 3), kRegOk);

  const struct {
    const char* name;
    uint32_t capacity;
    bool withBuffer;
    long result;
    uint32_t size;
  } kCases[] = {
      {"exact fit", 4, true, kRegOk, 4},
      {"roomy", 100, true, kRegOk, 4},
      {"one byte short", 3, true, kRegMoreData, 4},
      {"no room", 0, true, kRegMoreData, 4},
      {"size only", 0, false, kRegOk, 4},
  };
  // Each case starts with a buffer of 0xee bytes, so an untouched buffer shows. The size passed in
  // is the capacity; on return it is the size needed, 4, whatever the outcome. With capacity 3 the
  // result is kRegMoreData and nothing is copied. With no buffer, the call only reports the size
  // and succeeds.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    unsigned char buf[100];
    std::fill(std::begin(buf), std::end(buf), 0xee);
    uint32_t size = c.capacity;
    uint32_t type = 0;
    EXPECT_EQ(regQueryValue(key, "v", &type, c.withBuffer ? buf : nullptr, &size), c.result);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(type, kRegSz);
    if (c.result == kRegOk && c.withBuffer) {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 4), std::string("abc\0", 4));
    } else {
      EXPECT_EQ(buf[0], 0xee);  // nothing written
    }
  }
  uint32_t size = 10;
  // A missing name gives kRegNotFound, and so does a default value that was never set.
  EXPECT_EQ(regQueryValue(key, "missing", nullptr, nullptr, &size), kRegNotFound);
  EXPECT_EQ(regQueryValue(key, nullptr, nullptr, nullptr, &size), kRegNotFound);  // no default
  // With neither buffer nor size, the call only tests that the value exists. A buffer without a
  // size to give its capacity is an error.
  EXPECT_EQ(regQueryValue(key, "v", nullptr, nullptr, nullptr), kRegOk);
  unsigned char one[1];
  EXPECT_EQ(regQueryValue(key, "v", nullptr, one, nullptr), kRegError);

  // Data with its terminator, or with bytes after a NUL, stores the text alone.
  const unsigned char kWithNul[] = {'x', 'y', 0};
  const unsigned char kJunk[] = {'p', 0, 'j', 'u', 'n', 'k'};
  ASSERT_EQ(regSetValue(key, "nul", kRegSz, kWithNul, 3), kRegOk);
  ASSERT_EQ(regSetValue(key, "junk", kRegSz, kJunk, 6), kRegOk);
  ASSERT_EQ(regSetValue(key, "empty", kRegSz, nullptr, 0), kRegOk);
  regCloseKey(key);
  EXPECT_EQ(getString("S", "nul"), "xy");
  EXPECT_EQ(getString("S", "junk"), "p");
  EXPECT_EQ(getString("S", "empty"), "");
}

TEST_F(PlatformTest, DwordRoundTripAndSizeChecks) {
  RegKey key = nullptr;
  ASSERT_EQ(regCreateKey("D", &key), kRegOk);
  for (uint32_t v : {0u, 1u, 0x1au, 0x12345678u, 0xffffffffu}) {
    SCOPED_TRACE(v);
    // The little-endian bytes of v: for 0x12345678 they are 78, 56, 34, 12.
    const unsigned char le[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                 static_cast<unsigned char>(v >> 16),
                                 static_cast<unsigned char>(v >> 24)};
    ASSERT_EQ(regSetValue(key, "n", kRegDword, le, 4), kRegOk);
    unsigned char out[4] = {};
    uint32_t size = 4;
    uint32_t type = 0;
    ASSERT_EQ(regQueryValue(key, "n", &type, out, &size), kRegOk);
    EXPECT_EQ(type, kRegDword);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(std::string(out, out + 4), std::string(le, le + 4));
  }
  // The last value written, 0xffffffff, appears as eight lower-case hex digits.
  EXPECT_NE(readFile(storeFile()).find("\"n\"=dword:ffffffff\n"), std::string::npos);

  unsigned char out[3];
  uint32_t size = 3;
  // A 3-byte buffer is too small for a DWORD, so the result is kRegMoreData and the size needed,
  // 4.
  EXPECT_EQ(regQueryValue(key, "n", nullptr, out, &size), kRegMoreData);
  EXPECT_EQ(size, 4u);

  const unsigned char five[5] = {1, 2, 3, 4, 5};
  // A DWORD set needs exactly four bytes, so 3, 5 or none are refused. Type 3 is not accepted for
  // a set at all.
  EXPECT_EQ(regSetValue(key, "n", kRegDword, five, 3), kRegError);
  EXPECT_EQ(regSetValue(key, "n", kRegDword, five, 5), kRegError);
  EXPECT_EQ(regSetValue(key, "n", kRegDword, nullptr, 0), kRegError);
  EXPECT_EQ(regSetValue(key, "n", 3 /* REG_BINARY */, five, 5), kRegError);
  // A string replacing a number changes its type.
  ASSERT_EQ(regSetValue(key, "n", kRegSz, reinterpret_cast<const unsigned char*>("7"), 1), kRegOk);
  regCloseKey(key);
  EXPECT_EQ(getString("D", "n"), "7");
}

// ---- Writers in different processes ----

TEST_F(PlatformTest, ConcurrentWritersInTwoProcessesLoseNothing) {
  // Three processes each write 40 differently named values under one key at the same time. A value
  // dropped by another process's rewrite would show as missing in the checks made after all
  // children finish.
  constexpr int kWriters = 3;
  constexpr int kValuesEach = 40;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child counts failures instead of using gtest assertions, whose results would not reach
    // the parent. It leaves with _exit, so it runs none of the static destructors or exit handlers
    // inherited from the parent, and its exit status carries the outcome.
    if (pid == 0) {
      int failures = 0;
      for (int i = 0; i < kValuesEach; ++i) {
        std::string name = "w" + std::to_string(w) + "_" + std::to_string(i);
        if (setString("Software\\Shared", name.c_str(), name + " data") != kRegOk) ++failures;
      }
      _exit(failures == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    // Each child is reaped before the parent reads the store, and each must have exited normally
    // with status 0.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int w = 0; w < kWriters; ++w) {
    for (int i = 0; i < kValuesEach; ++i) {
      std::string name = "w" + std::to_string(w) + "_" + std::to_string(i);
      EXPECT_EQ(getString("Software\\Shared", name.c_str()), name + " data") << name;
    }
  }
  // The writers left no temporary file behind.
  EXPECT_TRUE(strayFiles().empty());
}

// ---- Where the store lives ----

TEST_F(PlatformTest, FirstWriteCreatesTheHomeDirectory) {
  fs::path nested = dir_ / "a" / "b";
  // Overrides the fixture's TAMSEL_HOME for this test with a directory two levels deep that does
  // not exist yet. It is restored when the test body ends, before TearDown.
  ScopedEnv home("TAMSEL_HOME", nested.c_str());
  ASSERT_EQ(setString("K", "v", "1"), kRegOk);
  EXPECT_TRUE(fs::exists(nested / "registry.reg"));
  struct stat st {};
  ASSERT_EQ(stat(nested.c_str(), &st), 0);
  // Only the permission bits are compared: the created home directory must be readable, writable
  // and searchable by its owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(getString("K", "v"), "1");
}

TEST_F(PlatformTest, UnwritableHomeFailsTheWrite) {
  // TAMSEL_HOME names a regular file, so the store's directory cannot exist. The create fails,
  // hands back no key and leaves the file's contents alone.
  fs::path file = dir_ / "not-a-directory";
  writeFile(file, "x");
  ScopedEnv home("TAMSEL_HOME", file.c_str());
  RegKey key = nullptr;
  EXPECT_EQ(regCreateKey("K", &key), kRegError);
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(readFile(file), "x");
}

// ---- System helpers ----

TEST_F(PlatformTest, TamselHomeDefaults) {
  {
    // With TAMSEL_HOME unset, the home is XDG_CONFIG_HOME with /tamsel appended.
    ScopedEnv home("TAMSEL_HOME", nullptr);
    ScopedEnv xdg("XDG_CONFIG_HOME", "/xdg/config");
    EXPECT_EQ(tamselHome(), "/xdg/config/tamsel");
  }
  {
    // An empty TAMSEL_HOME counts as unset, and a relative XDG_CONFIG_HOME is passed over in
    // favour of HOME/.config/tamsel.
    ScopedEnv home("TAMSEL_HOME", "");
    ScopedEnv xdg("XDG_CONFIG_HOME", "relative/ignored");
    ScopedEnv user("HOME", "/home/someone");
    EXPECT_EQ(tamselHome(), "/home/someone/.config/tamsel");
  }
  {
    // With all three unset, the result is still some non-empty path.
    ScopedEnv home("TAMSEL_HOME", nullptr);
    ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    ScopedEnv user("HOME", nullptr);
    EXPECT_FALSE(tamselHome().empty());
  }
  // Each block's ScopedEnv objects have restored the fixture's values, so TAMSEL_HOME decides
  // again.
  EXPECT_EQ(tamselHome(), dir_.string());
}

// Only a single letter followed by a colon counts as a drive, and its path goes under the home as
// drive_ plus the lower-case letter. Backslashes become slashes in every case, drive or not, so
// "1:\x" gives "1:/x". A drive with text but no separator after the colon is left unchanged, and a
// bare "D:" maps to the drive directory without a trailing slash.
TEST_F(PlatformTest, MapWindowsPath) {
  const std::string home = dir_.string();
  const struct {
    const char* in;
    std::string out;
  } kCases[] = {
      {"C:\\AUTOEXEC.BAT", home + "/drive_c/AUTOEXEC.BAT"},
      {"c:\\a\\b", home + "/drive_c/a/b"},
      {"Z:/mixed\\seps", home + "/drive_z/mixed/seps"},
      {"D:", home + "/drive_d"},
      {"D:\\", home + "/drive_d/"},
      {"dir\\file.txt", "dir/file.txt"},
      {"/usr/share/x", "/usr/share/x"},
      {"1:\\x", "1:/x"},
      {"CD:\\x", "CD:/x"},
      {"C:relative", "C:relative"},
      {"", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(mapWindowsPath(c.in), c.out);
  }
}

TEST_F(PlatformTest, EnvironmentFilesAndGlob) {
  // The guard unsets the variable now and puts back whatever it was when the test ends.
  ScopedEnv guard("PLATFORM_TEST_VAR", nullptr);
  EXPECT_TRUE(putEnv("PLATFORM_TEST_VAR", "/lib/dir"));
  EXPECT_STREQ(std::getenv("PLATFORM_TEST_VAR"), "/lib/dir");
  // An empty value removes the variable instead of setting it to empty.
  EXPECT_TRUE(putEnv("PLATFORM_TEST_VAR", ""));  // "NAME=" unsets
  EXPECT_EQ(std::getenv("PLATFORM_TEST_VAR"), nullptr);
  // A name that is empty, contains '=' or is null is refused.
  EXPECT_FALSE(putEnv("", "x"));
  EXPECT_FALSE(putEnv("A=B", "x"));
  EXPECT_FALSE(putEnv(nullptr, "x"));

  writeFile(dir_ / "b.pdb", "");
  writeFile(dir_ / "a.pdb", "");
  EXPECT_TRUE(fileExists((dir_ / "a.pdb").c_str()));
  // A directory counts as existing too.
  EXPECT_TRUE(fileExists(dir_.c_str()));
  EXPECT_FALSE(fileExists((dir_ / "missing").c_str()));
  EXPECT_FALSE(fileExists(nullptr));
  // a.pdb is returned although b.pdb was created first, so the match does not follow creation
  // order. With no match, or with an empty pattern, the result is the empty string.
  EXPECT_EQ(findFirstFile((dir_ / "*.pdb").c_str()), (dir_ / "a.pdb").string());
  EXPECT_EQ(findFirstFile((dir_ / "*.txt").c_str()), "");
  EXPECT_EQ(findFirstFile(""), "");
}

}  // namespace
