// Test fixture for the RTF reader: feeds bytes through stdin, turns fatal
// errors into exceptions, collects warnings, opens the small charset maps in
// tests/data/rtfreader/, and records the tokens that reach the handlers.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "rtfreader/reader.h"

namespace rtftest {

struct FatalError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

inline std::string& Messages() {
  static std::string messages;
  return messages;
}

inline std::vector<std::string>& OpenedFiles() {
  static std::vector<std::string> opened;
  return opened;
}

inline void ThrowingFatal(const char* text) { throw FatalError(text); }
inline void CollectMessage(const char* text) { Messages() += text; }

inline FILE* FixtureOpener(const char* name, const char* mode) {
  OpenedFiles().push_back(name);
  std::string path = std::string(TAMSEL_SOURCE_DIR) + "/tests/data/rtfreader/" + name;
  return std::fopen(path.c_str(), mode);
}

// Wildcard for token fields that carry no meaning for a token.
constexpr int kAny = INT_MIN;

struct Tok {
  int cls;
  int major;
  int minor;
  int param;
  std::string text;
};

inline bool Matches(const Tok& want, const Tok& got) {
  return want.cls == got.cls && (want.major == kAny || want.major == got.major) &&
         (want.minor == kAny || want.minor == got.minor) && want.param == got.param &&
         want.text == got.text;
}

inline std::ostream& operator<<(std::ostream& os, const Tok& t) {
  return os << "{class " << t.cls << ", major " << t.major << ", minor " << t.minor << ", param "
            << t.param << ", text \"" << t.text << "\"}";
}

inline Tok Current() {
  return Tok{tokenClass, tokenMajor, tokenMinor, tokenParam, std::string(tokenText, tokenTextLen)};
}

inline std::vector<Tok>& Recorded() {
  static std::vector<Tok> tokens;
  return tokens;
}

inline void RecordToken() { Recorded().push_back(Current()); }

class ReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RTFSetFatalHandler(ThrowingFatal);
    RTFSetMessageHandler(CollectMessage);
    RTFSetDataFileOpener(FixtureOpener);
    Messages().clear();
    OpenedFiles().clear();
    Recorded().clear();
    char name[] = "/tmp/rtfreader_test_XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    path_ = name;
  }
  void TearDown() override { std::remove(path_.c_str()); }

  // Points stdin at the bytes and resets the reader.
  void Start(const std::string& bytes) {
    Recorded().clear();
    Messages().clear();
    FILE* f = std::fopen(path_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    ASSERT_NE(std::freopen(path_.c_str(), "rb", stdin), nullptr);
    RTFInitReader();
  }

  // Installs the recorder as handler of every class.
  static void RecordAll() {
    for (int cls = 0; cls < rtfMaxClass; ++cls) RTFSetClassHandler(cls, RecordToken);
  }

  // Reads the whole document with recording handlers.
  void ReadAll(const std::string& bytes) {
    Start(bytes);
    RecordAll();
    RTFReadDocument();
  }

  // Reads the document and returns the fatal error's text ("" if none).
  std::string FatalOf(const std::string& bytes) {
    try {
      ReadAll(bytes);
    } catch (const FatalError& e) {
      return e.what();
    }
    return "";
  }

  std::string path_;
};

// The first line of a fatal message (without its line feed).
inline std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace rtftest
