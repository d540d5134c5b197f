// Tests of the HotSync installer: the users-file reader on built fixtures,
// the discovery through the registry store, the Install directory and the
// install flag. Every test runs in a fresh TAMSEL_HOME.
#include "hotsync/hotsync.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "hotsync/users_file.h"
#include "platform/registry.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// ---- users.dat builder ----------------------------------------------------

Bytes le16(uint16_t v) {
  // Little-endian: the low byte comes first and each cast keeps only 8 bits, so le16(0x8001) gives
  // {0x01, 0x80}, the same pair as kNoise.
  return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
}

// Joins the parts in the order listed. usersDat builds each record by concatenating onto what it
// already has.
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Copies the string's raw bytes with no length prefix and no terminator. Embedded NULs are kept,
// as the "Bob\0x" and "U\0.." cases need.
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// One users-file record as the fixtures write it. With the defaults, the block is empty, so its
// length word is 00 00, and the tail is the single bytes 01 80.
struct Record {
  uint16_t id;
  std::string name;
  std::string directory;
  Bytes tail = le16(0x8001);  // the tag words and what they cover
  Bytes block = {};           // the length-prefixed block before the tags
};

// The bytes the reader must pass over carry 0x01 0x80 pairs and 0x8001 words
// so that reading them as tags shows up as a wrong record boundary.
const Bytes kNoise = {0x01, 0x80};

// A users file announcing `count` records followed by `records`; `ends`
// receives the offset just past each record.
Bytes usersDat(int count, const std::vector<Record>& records, std::vector<size_t>* ends = nullptr) {
  // The count byte is cut to 8 bits, so 255 still fits, but a count of 256 would become 0.
  Bytes out = {static_cast<unsigned char>(count)};
  // Twelve header bytes sit between the count and the first record. With one default record {3,
  // "Ann", "AnnDir"}, that record runs from offset 13 to offset 36.
  for (int i = 0; i < 6; ++i) out.insert(out.end(), kNoise.begin(), kNoise.end());
  // Record layout: id word, noise, name length byte, name, directory length byte, directory,
  // noise, block length word, block, noise, tail. Neither length byte is checked, so names over
  // 255 bytes would wrap.
  for (const Record& r : records) {
    out = cat({out,
               le16(r.id),
               kNoise,
               {static_cast<unsigned char>(r.name.size())},
               text(r.name),
               {static_cast<unsigned char>(r.directory.size())},
               text(r.directory),
               kNoise,
               le16(static_cast<uint16_t>(r.block.size())),
               r.block,
               kNoise,
               r.tail});
    // Offsets are taken after each append, so ends[i] is the size a cut must reach for record i to
    // be complete.
    if (ends != nullptr) ends->push_back(out.size());
  }
  return out;
}

HotSyncUsersFile parse(const Bytes& bytes, const std::string& lastUser) {
  // A copy of exactly the given size, so a read past it trips the sanitizer.
  std::vector<unsigned char> exact(bytes);
  // shrink_to_fit is only a request under the standard. The copy's size, not its capacity, is what
  // reaches the reader.
  exact.shrink_to_fit();
  return parseHotSyncUsersFile(exact.data(), exact.size(), lastUser);
}

// Collects the names in file order, so a whole list can be compared in one expectation.
std::vector<std::string> names(const HotSyncUsersFile& file) {
  std::vector<std::string> out;
  for (const HotSyncUser& u : file.users) out.push_back(u.name);
  return out;
}

// ---- users-file reader ----------------------------------------------------

TEST(UsersFile, TagWordsEndEachRecordWhereTheyShould) {
  // These are the four bytes the reader skips in the 0xFFFF and 0x8003 tail forms.
  const Bytes zeros4 = {0, 0, 0, 0};
  struct Case {
    const char* what;
    Bytes tail;
    Bytes block;
  };
  // Each case changes only the first record's tail or block. If the reader lands anywhere but the
  // true end, the second record comes out with a wrong id, name or directory.
  const Case cases[] = {
      {"0x8001 at once", le16(0x8001), {}},
      {"other words passed over",
       cat({le16(0x0000), le16(0x8002), le16(0x7FFF), le16(0x8001)}),
       {}},
      // Bytes 00 01 80 00 read as aligned words are 0x0100 and 0x0080; read one
      // byte off they would hold 0x8001.
      {"words read aligned", cat({{0x00, 0x01, 0x80, 0x00}, le16(0x8001)}), {}},
      {"block skipped by its length", le16(0x8001), cat({kNoise, le16(0x8001), kNoise})},
      {"0xFFFF, one group",
       cat({le16(0xFFFF), kNoise, le16(3), {0x01, 0x80, 0x80}, zeros4, {0x05, 0x01, 0x80}}),
       {}},
      {"0xFFFF, empty run and several groups",
       cat({le16(0xFFFF),
            {0, 0},
            le16(0),
            {0x01, 0x80, 0x01, 0x80},
            {0x02, 0x80},
            {9, 9, 9, 9},
            {0x80},
            zeros4,
            {0x33, 0x01, 0x80}}),
       {}},
      {"0x8003 after other words, several groups",
       cat({le16(0x1234),
            le16(0x8003),
            zeros4,
            {0x07, 0x80},
            zeros4,
            {0x10, 0x01, 0x7F, 0x80},
            zeros4,
            {0x01, 0x80}}),
       {}},
      // The byte before the 0x80 is the last of the four passed-over bytes.
      {"0x8003, 0x80 straight after the four bytes",
       cat({le16(0x8003), {0, 0, 0, 0x01}, {0x80}}),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The second record uses the default tail and block, so any error must come from how the first
    // record is stepped over.
    Record first{3, "Ann", "AnnDir", c.tail, c.block};
    // Selecting "Next" also checks the name match: current becomes 1 only if the second record's
    // name was read exactly.
    const HotSyncUsersFile file = parse(usersDat(2, {first, {7, "Next", "NextDir"}}), "Next");
    ASSERT_EQ(file.users.size(), 2u);
    EXPECT_EQ(file.users[0].id, 3u);
    EXPECT_EQ(file.users[0].name, "Ann");
    EXPECT_EQ(file.users[0].directory, "AnnDir");
    EXPECT_EQ(file.users[1].id, 7u);
    EXPECT_EQ(file.users[1].name, "Next");
    EXPECT_EQ(file.users[1].directory, "NextDir");
    EXPECT_EQ(file.current, 1);
  }
}

// current is the index of the last matching name, and it falls back to 0 when nothing matches
// exactly.
TEST(UsersFile, SelectsTheLastUserByExactName) {
  struct Case {
    std::vector<std::string> users;
    std::string last;
    int current;
  };
  const Case cases[] = {
      {{"Ann"}, "Ann", 0},
      {{"Ann", "Bob", "Cy"}, "Bob", 1},
      {{"Ann", "Bob", "Cy"}, "Cy", 2},
      {{"Ann", "Bob", "Cy"}, "bob", 0},               // case matters
      {{"Ann", "Bob", "Cy"}, "Zed", 0},               // not found: the first user
      {{"Ann", "Bobby"}, "Bob", 0},                   // no prefix match
      {{"Ann", std::string("Bob\0x", 5)}, "Bob", 0},  // the name's full bytes count
      {{"Bob", "Ann", "Bob", "Cy"}, "Bob", 2},        // a later equal name wins
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last);
    std::vector<Record> records;
    for (size_t i = 0; i < c.users.size(); ++i) {
      // Ids start at 100 and directories are d0, d1 and so on, so only the names differ between
      // cases.
      records.push_back({static_cast<uint16_t>(100 + i), c.users[i], "d" + std::to_string(i)});
    }
    const HotSyncUsersFile file =
        parse(usersDat(static_cast<int>(records.size()), records), c.last);
    // The selection never changes the list: every record is kept in file order.
    EXPECT_EQ(names(file), c.users);
    EXPECT_EQ(file.current, c.current);
  }
}

TEST(UsersFile, CountByteDecidesHowManyRecordsAreRead) {
  // Three well-formed records. In each case the count byte says how many of them the reader may
  // take.
  const std::vector<Record> three = {{1, "Ann", "a"}, {2, "Bob", "b"}, {3, "Cy", "c"}};
  struct Case {
    const char* what;
    Bytes bytes;
    std::vector<std::string> users;
  };
  // The reader stops at whichever comes first, the count or the end of the data. So count 5 with
  // three records yields three users, and count 0 yields none.
  const Case cases[] = {
      {"count 0 with records following", usersDat(0, three), {}},
      {"count 2 of 3 records", usersDat(2, three), {"Ann", "Bob"}},
      {"count 3 of 3 records", usersDat(3, three), {"Ann", "Bob", "Cy"}},
      {"count 5 of 3 records", usersDat(5, three), {"Ann", "Bob", "Cy"}},
      {"count 255, no records", usersDat(255, {}), {}},
      {"empty file", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HotSyncUsersFile file = parse(c.bytes, "Cy");
    EXPECT_EQ(names(file), c.users);
    // "Cy" is the third user, so current is 2 only when all three were read. Otherwise it falls
    // back to 0, and it is 0 as well when the list is empty.
    EXPECT_EQ(file.current, c.users.size() == 3 ? 2 : 0);
  }
}

TEST(UsersFile, LengthAbove31EndsTheReading) {
  const std::string n31(31, 'n'), n32(32, 'n');
  struct Case {
    const char* what;
    Record second;
    std::vector<std::string> users;
  };
  // A length of 31 is accepted and 32 stops the reading at that record. Only the records before it
  // are kept, even though a valid "Cy" follows.
  const Case cases[] = {
      {"name of 31 bytes", {2, n31, "b"}, {"Ann", n31, "Cy"}},
      {"directory of 31 bytes", {2, "Bob", n31}, {"Ann", "Bob", "Cy"}},
      {"name of 32 bytes", {2, n32, "b"}, {"Ann"}},
      {"directory of 32 bytes", {2, "Bob", n32}, {"Ann"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HotSyncUsersFile file =
        parse(usersDat(3, {{1, "Ann", "a"}, c.second, {3, "Cy", "c"}}), "Cy");
    EXPECT_EQ(names(file), c.users);
    // current is 2 only when "Cy" was reached. In every other case it falls back to 0.
    EXPECT_EQ(file.current, c.users.size() == 3 ? 2 : 0);
  }
  // A bad first record leaves no user list at all.
  EXPECT_TRUE(parse(usersDat(2, {{1, "Ann", n32}, {2, "Bob", "b"}}), "Bob").users.empty());
}

TEST(UsersFile, CutAnywhereKeepsTheCompleteRecords) {
  std::vector<size_t> ends;
  // The three records end with the 0x8003 form, the 0xFFFF form plus a three-byte block, and the
  // default 0x8001 word. The cuts therefore land inside every tail form.
  const std::vector<Record> records = {
      {1, "Ann", "a", cat({le16(0x8003), {0, 0, 0, 0}, {0x01, 0x80}})},
      {2,
       "Bob",
       "b",
       cat({le16(0xFFFF), {0, 0}, le16(2), {7, 7}, {0, 0, 0, 0}, {0x01, 0x80}}),
       {1, 2, 3}},
      {3, "Cy", "c"},
  };
  // ends receives one offset per record, and the last one equals full.size().
  const Bytes full = usersDat(3, records, &ends);
  // Every prefix length is tried, from the empty file up to the whole file.
  for (size_t cut = 0; cut <= full.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    const HotSyncUsersFile file = parse(Bytes(full.begin(), full.begin() + cut), "Bob");
    // Counts the records whose end offset is at or below the cut. A cut exactly at ends[0] gives
    // 1, and a cut one byte short of it gives 0.
    size_t complete = 0;
    while (complete < ends.size() && ends[complete] <= cut) ++complete;
    ASSERT_EQ(file.users.size(), complete);
    for (size_t i = 0; i < complete; ++i) {
      EXPECT_EQ(file.users[i].id, records[i].id);
      EXPECT_EQ(file.users[i].name, records[i].name);
      EXPECT_EQ(file.users[i].directory, records[i].directory);
    }
    // Bob stays selected once his record is complete, even when a later
    // record is cut off.
    EXPECT_EQ(file.current, complete >= 2 ? 1 : 0);
  }
}

TEST(UsersFile, ArbitraryBytesStayInBounds) {
  // A fixed seed makes all 3000 rounds repeat exactly from run to run.
  uint32_t seed = 12345;
  auto next = [&seed] {
    // A linear congruential step. uint32_t arithmetic wraps modulo 2^32, and returning bits 16 to
    // 23 avoids the weak low bits.
    seed = seed * 1103515245u + 12345u;
    return static_cast<unsigned char>(seed >> 16);
  };
  for (int round = 0; round < 3000; ++round) {
    // The length is next() plus a multiple of 64 from 0 to 448, so files run from 0 to 703 bytes.
    Bytes bytes(next() + next() % 8 * 64);
    for (unsigned char& b : bytes) {
      // Favour the bytes the reader reacts to.
      const unsigned char r = next();
      // 0x80, 0x01, 0xFF and 0x03 take 40, 40, 20 and 20 of the 256 draws. Every other draw is
      // replaced by a fresh byte.
      b = r < 40 ? 0x80 : r < 80 ? 0x01 : r < 100 ? 0xFF : r < 120 ? 0x03 : next();
    }
    // Keeping the count byte between 0 and 7 leaves most files with enough bytes to reach the
    // later records.
    if (!bytes.empty()) bytes[0] %= 8;
    const HotSyncUsersFile file = parse(bytes, "A");
    // The invariants checked are these: never more users than announced, current either 0 or a
    // valid index, and no name or directory longer than kMaxHotSyncNameLength.
    ASSERT_LE(file.users.size(), static_cast<size_t>(file.announced));
    ASSERT_TRUE(file.current == 0 || static_cast<size_t>(file.current) < file.users.size());
    for (const HotSyncUser& u : file.users) {
      ASSERT_LE(u.name.size(), kMaxHotSyncNameLength);
      ASSERT_LE(u.directory.size(), kMaxHotSyncNameLength);
    }
  }
}

// ---- registry fixtures ----------------------------------------------------

const std::string kUsr = "Software\\U.S. Robotics\\Pilot Desktop\\";
// The second base key searched. The discovery cases expect the first base to be preferred whenever
// its Preferences and Core values can be read.
const std::string kPalm = "Software\\Palm Computing\\Pilot Desktop\\";
// The test expects this stdout line exactly when the first base's LastUserName cannot be read and
// the second base is tried.
const std::string kKeyFailed =
    "Key failed: Software\\U.S. Robotics\\Pilot Desktop\\Preferences\\LastUserName\n";

// REGEDIT4 string data escapes backslash and double quote with a backslash, so D:\Palm is written
// as D:\\Palm.
std::string regEscape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

// A key section under HKEY_CURRENT_USER, then its value lines, then the blank line that separates
// sections.
std::string regKey(const std::string& path, const std::string& values = "") {
  return "[HKEY_CURRENT_USER\\" + path + "]\n" + values + "\n";
}

// Only the value is escaped. Value names in these fixtures contain no backslashes or quotes.
std::string regString(const std::string& name, const std::string& value) {
  return "\"" + name + "\"=\"" + regEscape(value) + "\"\n";
}

// One base tree of the desktop software: any part left out is not written.
std::string palmTree(const std::string& base, std::optional<std::string> lastUser,
                     std::optional<std::string> path, bool managerKey = true) {
  // Writes up to three keys: Preferences with LastUserName, Core with Path, and an empty HotSync
  // Manager key. The empty key exists only so that DWORD writes to it can succeed.
  std::string out;
  if (lastUser) out += regKey(base + "Preferences", regString("LastUserName", *lastUser));
  if (path) out += regKey(base + "Core", regString("Path", *path));
  if (managerKey) out += regKey(base + "HotSync Manager");
  return out;
}

class HotSyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, which is why it gets the string's writable buffer.
    std::string pattern = (fs::temp_directory_path() / "hotsync_test_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    home_ = pattern;
    // Overwrite is set, so each test's fresh directory replaces the previous TAMSEL_HOME.
    ASSERT_EQ(setenv("TAMSEL_HOME", home_.c_str(), 1), 0);
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps a failed cleanup from throwing out of TearDown.
    fs::remove_all(home_, ec);
  }

  // The store is always written with the REGEDIT4 header line and a blank line in front of the
  // body.
  void writeRegistry(const std::string& body) { writeFile("registry.reg", "REGEDIT4\n\n" + body); }
  std::string readRegistryFile() const {
    std::ifstream in(home_ / "registry.reg", std::ios::binary);
    // Reads the whole file as bytes, so before-and-after comparisons catch any rewrite, even one
    // that would not change the parsed result.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Writes a file below TAMSEL_HOME, creating its directories.
  void writeFile(const std::string& relative, const std::string& content) {
    const fs::path path = home_ / relative;
    fs::create_directories(path.parent_path());
    // The stream is a temporary, so the file is closed and flushed before the code under test
    // opens it.
    std::ofstream(path, std::ios::binary) << content;
  }
  void writeUsers(const std::string& relativeDir, const Bytes& bytes) {
    writeFile(relativeDir + "/users.dat", std::string(bytes.begin(), bytes.end()));
  }

  // The DWORD value `name` of `key`, or nullopt when it is absent or not a DWORD.
  static std::optional<uint32_t> dwordValue(const std::string& key, const std::string& name) {
    platform::RegKey k = nullptr;
    // The key is opened rather than created, so a missing key reads as nullopt.
    if (platform::regOpenKey(key.c_str(), &k) != platform::kRegOk) return std::nullopt;
    unsigned char data[4] = {};
    uint32_t type = 0, size = sizeof data;
    const long r = platform::regQueryValue(k, name.c_str(), &type, data, &size);
    platform::regCloseKey(k);
    if (r != platform::kRegOk || type != platform::kRegDword || size != 4) return std::nullopt;
    // Assembled little-endian: 0x01020304 is stored as 04 03 02 01. data[3] is widened before its
    // shift so the top byte never shifts into an int's sign bit.
    return data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint32_t>(data[3]) << 24;
  }

  fs::path home_;
};

// ---- registry helpers -----------------------------------------------------

TEST_F(HotSyncTest, ReadRegistryStringResults) {
  // Holds a 3-byte string, a 31-byte one, a 32-byte one and a DWORD, to probe capacity, length
  // limit and type.
  writeRegistry(regKey("Software\\T", regString("Short", "abc") +
                                          regString("Fits31", std::string(31, 'x')) +
                                          regString("Long32", std::string(32, 'x')) +
                                          "\"Number\"=dword:00000007\n"));
  struct Case {
    const char* key;
    const char* value;
    size_t capacity;
    int result;
    std::string text;
  };
  // Expected results: 0 on success, 2 when the key opens but the value is absent, not text or too
  // long, and 1 when the key is missing or the value name is empty or null.
  const Case cases[] = {
      {"Software\\T", "Short", 32, 0, "abc"},
      {"software\\t", "SHORT", 32, 0, "abc"},  // names ignore case
      {"Software\\T", "Short", 4, 0, "abc"},   // exactly fits with its terminator
      {"Software\\T", "Short", 3, 2, ""},
      {"Software\\T", "Fits31", 32, 0, std::string(31, 'x')},
      {"Software\\T", "Long32", 32, 2, ""},
      {"Software\\T", "Number", 32, 2, ""},  // not text
      {"Software\\T", "Absent", 32, 2, ""},
      {"Software\\T", "", 32, 1, ""},
      {"Software\\T", nullptr, 32, 1, ""},
      {"Software\\Missing", "Short", 32, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " / " + (c.value ? c.value : "(null)"));
    char buffer[64];
    // Filling with '#' shows how far the call wrote. In failure cases the buffer must still begin
    // with a NUL, so the read string is empty.
    std::fill(std::begin(buffer), std::end(buffer), '#');
    EXPECT_EQ(readRegistryString(c.key, c.value, buffer, c.capacity), c.result);
    EXPECT_EQ(std::string(buffer), c.text);
    // With capacity 4 and "abc", bytes 0 to 3 hold 'a', 'b', 'c' and the NUL, and byte 4 must stay
    // '#'.
    EXPECT_EQ(buffer[c.capacity], '#');  // nothing written past the capacity
  }
}

TEST_F(HotSyncTest, WriteRegistryDwordOpensButNeverCreatesTheKey) {
  writeRegistry(regKey("Software\\T", "\"Old\"=dword:00000009\n"));
  // Adds a new value under a key that exists, and the value reads back as the same DWORD.
  EXPECT_EQ(writeRegistryDword("Software\\T", "New", 0x01020304), 0);
  EXPECT_EQ(dwordValue("Software\\T", "New"), 0x01020304u);
  // An existing DWORD value is replaced in place.
  EXPECT_EQ(writeRegistryDword("Software\\T", "Old", 1), 0);
  EXPECT_EQ(dwordValue("Software\\T", "Old"), 1u);

  // Each of the following failures must leave the store file byte-for-byte unchanged.
  const std::string before = readRegistryFile();
  EXPECT_EQ(writeRegistryDword("Software\\Missing", "New", 1), 1);
  EXPECT_EQ(writeRegistryDword("Software\\T", "", 1), 1);
  EXPECT_EQ(writeRegistryDword("Software\\T", nullptr, 1), 1);
  EXPECT_EQ(readRegistryFile(), before);
}

TEST_F(HotSyncTest, WriteRegistryDwordReportsAStoreItCannotWrite) {
  // A store that cannot be parsed is never rewritten.
  writeRegistry(regKey("Software\\T") + "this line is not REGEDIT4\n");
  const std::string before = readRegistryFile();
  // Only a nonzero result is required; the exact code is left open.
  EXPECT_NE(writeRegistryDword("Software\\T", "New", 1), 0);
  EXPECT_EQ(readRegistryFile(), before);
}

// ---- discovery --------------------------------------------------------------

TEST_F(HotSyncTest, DiscoveryPicksTheBaseKeyAndTakesEverythingFromIt) {
  struct Case {
    const char* what;
    std::string registry;
    bool keyFailed;
    std::string managerKey;
    std::string hotSyncDir;
    const char* user;  // null: no user
  };
  // Built once so the case table can use it as the optional LastUserName.
  const std::string long32(32, 'L');
  // In the 31-character case, "Ann" is expected because that long name matches no record, so the
  // first user of D:\Palm is chosen.
  const Case cases[] = {
      {"both trees: U.S. Robotics wins",
       palmTree(kUsr, "Bob", "D:\\Palm") + palmTree(kPalm, "Carl", "E:\\Other"), false,
       kUsr + "HotSync Manager", "D:\\Palm", "Bob"},
      {"Palm Computing only", palmTree(kPalm, "Carl", "E:\\Other"), true, kPalm + "HotSync Manager",
       "E:\\Other", "Carl"},
      {"last user of 31 characters", palmTree(kUsr, std::string(31, 'L'), "D:\\Palm"), false,
       kUsr + "HotSync Manager", "D:\\Palm", "Ann"},
      {"last user of 32 characters falls to the second tree",
       palmTree(kUsr, long32, "D:\\Palm") + palmTree(kPalm, "Carl", "E:\\Other"), true,
       kPalm + "HotSync Manager", "E:\\Other", "Carl"},
      {"first tree without Core: no fallback",
       palmTree(kUsr, "Bob", std::nullopt) + palmTree(kPalm, "Carl", "E:\\Other"), false, "", "",
       nullptr},
      {"neither tree", regKey("Software\\Other", regString("LastUserName", "Bob")), true, "", "",
       nullptr},
      {"empty registry", "", true, "", "", nullptr},
  };
  // D:\Palm and E:\Other map to drive_d/Palm and drive_e/Other under TAMSEL_HOME. Both users files
  // are shared by every case.
  writeUsers("drive_d/Palm", usersDat(2, {{3, "Ann", "AnnDir"}, {12, "Bob", "BobDir"}}));
  writeUsers("drive_e/Other", usersDat(1, {{5, "Carl", "CarlDir"}}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeRegistry(c.registry);
    // Stdout is captured only around the construction, where the key-failed line is printed.
    testing::internal::CaptureStdout();
    const HotSyncUsers users;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.keyFailed ? kKeyFailed : "");
    EXPECT_EQ(std::string(users.hotSyncManagerKey()), c.managerKey);
    EXPECT_EQ(std::string(users.hotSyncDirectory()), c.hotSyncDir);
    // Without a user list, the name and directory are null, the id is 0 and the count is 0.
    if (c.user == nullptr) {
      EXPECT_EQ(users.currentUserName(), nullptr);
      EXPECT_EQ(users.currentUserDirectory(), nullptr);
      EXPECT_EQ(users.currentUserId(), 0u);
      EXPECT_EQ(users.userCount(), 0);
    } else {
      ASSERT_NE(users.currentUserName(), nullptr);
      EXPECT_STREQ(users.currentUserName(), c.user);
    }
  }
}

TEST_F(HotSyncTest, NoUserWhenTheHotSyncDirectoryOrItsUsersFileFails) {
  struct Case {
    const char* what;
    std::string path;
    std::optional<Bytes> usersFile;  // written into drive_d/Palm
    bool managerKey;                 // whether the discovery got that far
  };
  const Bytes oneUser = usersDat(1, {{12, "Bob", "BobDir"}});
  // "D:\Palm\" is 8 characters, so 247 more give 255, the longest path that is read. One more
  // character makes the path unreadable, and discovery stops before any manager key is chosen.
  const Case cases[] = {
      {"path of 255 characters is read", "D:\\Palm\\" + std::string(247, 'p'), std::nullopt, true},
      {"path of 256 characters does not fit", "D:\\Palm\\" + std::string(248, 'p'), oneUser, false},
      {"empty path", "", oneUser, false},
      {"no users file", "D:\\Palm", std::nullopt, true},
      {"count byte 0", "D:\\Palm", usersDat(0, {{12, "Bob", "BobDir"}}), true},
      {"first record cut short", "D:\\Palm", Bytes(oneUser.begin(), oneUser.end() - 1), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with no users file at all, so no earlier case's file is left behind.
    fs::remove_all(home_ / "drive_d");
    if (c.usersFile) writeUsers("drive_d/Palm", *c.usersFile);
    writeRegistry(palmTree(kUsr, "Bob", c.path));
    const HotSyncUsers users;
    EXPECT_EQ(users.currentUserName(), nullptr);
    EXPECT_EQ(users.currentUserId(), 0u);
    EXPECT_EQ(users.installDirectory(), nullptr);
    // An unreadable or empty Path leaves no manager key. A readable path with a bad users file
    // still keeps the key.
    EXPECT_EQ(std::string(users.hotSyncManagerKey()), c.managerKey ? kUsr + "HotSync Manager" : "");
  }
  // A directory where the users file should be is not read.
  fs::remove_all(home_ / "drive_d");
  // A directory named users.dat exists, so the path is there but it cannot be read as a file.
  fs::create_directories(home_ / "drive_d/Palm/users.dat");
  writeRegistry(palmTree(kUsr, "Bob", "D:\\Palm"));
  EXPECT_EQ(HotSyncUsers().currentUserName(), nullptr);
}

TEST_F(HotSyncTest, DiscoveryReadsTheUsersFileOfTheMappedDirectory) {
  writeUsers("drive_d/Palm Desktop",
             usersDat(3, {{3, "Ann", "AnnDir"}, {12, "Bob", "BobDir"}, {4, "Cy", "CyDir"}}));
  // A lowercase drive letter and a space in the directory name still map to drive_d.
  // hotSyncDirectory returns the registry text as written.
  writeRegistry(palmTree(kUsr, "Bob", "d:\\Palm Desktop"));
  const HotSyncUsers users;
  EXPECT_EQ(users.userCount(), 3);
  EXPECT_EQ(users.currentUserId(), 12u);
  EXPECT_STREQ(users.currentUserName(), "Bob");
  EXPECT_STREQ(users.currentUserDirectory(), "BobDir");
  EXPECT_STREQ(users.hotSyncDirectory(), "d:\\Palm Desktop");
}

// ---- Install directory and install flag -----------------------------------

TEST_F(HotSyncTest, InstallDirectoryIsTheUsersDirectoryInsideTheHotSyncDirectory) {
  // Expected Install paths are built from the test's own home, because D: maps under it.
  const std::string home = home_.string();
  struct Case {
    std::string path;
    std::string directory;
    std::optional<std::string> install;
  };
  // A trailing backslash gives the same result, and a path already below home is used as it
  // stands. The Install path always ends with a slash.
  const Case cases[] = {
      {"D:\\Palm", "User1", home + "/drive_d/Palm/User1/Install/"},
      {"D:\\Palm\\", "User1", home + "/drive_d/Palm/User1/Install/"},
      {home + "/unix/palm", "User1", home + "/unix/palm/User1/Install/"},
      {"D:\\Palm", std::string(31, 'u'),
       home + "/drive_d/Palm/" + std::string(31, 'u') + "/Install/"},
      // Names that would lead out of the HotSync directory are refused.
      {"D:\\Palm", "", std::nullopt},
      {"D:\\Palm", ".", std::nullopt},
      {"D:\\Palm", "..", std::nullopt},
      {"D:\\Palm", "../x", std::nullopt},
      {"D:\\Palm", "..\\x", std::nullopt},
      {"D:\\Palm", std::string("U\0..", 4), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " + " + c.directory);
    writeRegistry(palmTree(kUsr, "Bob", c.path));
    // Works out where the users file must go: drive_d/Palm for D: paths, otherwise the path
    // itself.
    const std::string local = c.path.starts_with("D:") ? home + "/drive_d/Palm" : c.path;
    fs::create_directories(local);
    // writeFile joins onto home_, so the local path is turned into a path relative to it.
    writeUsers(fs::relative(local, home_).string(), usersDat(1, {{12, "Bob", c.directory}}));
    const HotSyncUsers users;
    // The user is found in every case, so a null Install directory comes only from refusing the
    // directory name.
    ASSERT_STREQ(users.currentUserName(), "Bob");
    if (c.install) {
      ASSERT_NE(users.installDirectory(), nullptr);
      EXPECT_EQ(std::string(users.installDirectory()), *c.install);
    } else {
      EXPECT_EQ(users.installDirectory(), nullptr);
    }
  }
}

TEST_F(HotSyncTest, InstallFlagIsSetUnderTheChosenManagerKey) {
  writeUsers("drive_d/Palm", usersDat(2, {{3, "Ann", "AnnDir"}, {12, "Bob", "BobDir"}}));
  writeUsers("drive_e/Other", usersDat(1, {{12, "Bob", "BobDir"}}));
  // Both bases name Bob with id 12, so only the base chosen at discovery may receive the flag.
  writeRegistry(palmTree(kUsr, "Bob", "D:\\Palm") + palmTree(kPalm, "Bob", "E:\\Other"));
  HotSyncUsers users;
  EXPECT_EQ(users.setInstallFlag(), 0);
  // The value name is "Install" followed by the user id in decimal, with the value 1.
  EXPECT_EQ(dwordValue(kUsr + "HotSync Manager", "Install12"), 1u);
  EXPECT_FALSE(dwordValue(kPalm + "HotSync Manager", "Install12").has_value());
  EXPECT_NE(readRegistryFile().find("\"Install12\"=dword:00000001"), std::string::npos);
  // A second install writes the same flag again.
  EXPECT_EQ(users.setInstallFlag(), 0);
  EXPECT_EQ(dwordValue(kUsr + "HotSync Manager", "Install12"), 1u);

  // The manager key is expected to exist; it is never created.
  writeRegistry(palmTree(kUsr, "Bob", "D:\\Palm", /*managerKey=*/false));
  const std::string before = readRegistryFile();
  EXPECT_EQ(HotSyncUsers().setInstallFlag(), 1);
  EXPECT_EQ(readRegistryFile(), before);

  // Without a user list there is nothing to flag.
  writeRegistry(palmTree(kUsr, "Bob", "F:\\Nowhere"));
  EXPECT_EQ(HotSyncUsers().setInstallFlag(), 1);
}

TEST_F(HotSyncTest, MarkInstallSkipsUsersWithoutIdOrInstallDirectory) {
  struct Case {
    const char* what;
    Record user;
    const char* flag;  // the value expected afterwards, or null for none
  };
  // Id 0 and a directory that leads out both leave the registry with no Install value at all.
  const Case cases[] = {
      {"id 12", {12, "Bob", "BobDir"}, "Install12"},
      {"id 65535", {65535, "Bob", "BobDir"}, "Install65535"},
      {"id 0", {0, "Bob", "BobDir"}, nullptr},
      {"directory leading out", {12, "Bob", ".."}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeUsers("drive_d/Palm", usersDat(1, {c.user}));
    writeRegistry(palmTree(kUsr, "Bob", "D:\\Palm"));
    HotSyncUsers users;
    // markInstall reports nothing, so the outcome is checked in the store file.
    users.markInstall();
    const std::string reg = readRegistryFile();
    if (c.flag == nullptr) {
      // Searching for any "Install value name shows that no flag under any id was written.
      EXPECT_EQ(reg.find("\"Install"), std::string::npos) << reg;
    } else {
      EXPECT_EQ(dwordValue(kUsr + "HotSync Manager", c.flag), 1u);
    }
  }
}

// The program's instance: created once, on first use. Only this test uses it.
TEST_F(HotSyncTest, ProgramWideInstanceIsCreatedOnceAndMarksTheInstall) {
  writeUsers("drive_d/Palm", usersDat(2, {{3, "Ann", "AnnDir"}, {12, "Bob", "BobDir"}}));
  writeRegistry(palmTree(kUsr, "Bob", "D:\\Palm"));
  // The first call builds the instance from the registry written just above, so these writes must
  // come before any use of it.
  ASSERT_STREQ(hotSyncLastUserName(), "Bob");
  const std::string install = (home_ / "drive_d/Palm/BobDir/Install/").string();
  ASSERT_NE(hotSyncInstallDirectory(), nullptr);
  EXPECT_EQ(std::string(hotSyncInstallDirectory()), install);
  EXPECT_FALSE(fs::exists(install));  // nothing is created on disk
  // Marks through the program-wide instance, so the flag goes under the manager key found at its
  // creation.
  hotSyncMarkInstall();
  EXPECT_EQ(dwordValue(kUsr + "HotSync Manager", "Install12"), 1u);

  // Later changes to the desktop software's settings are not seen.
  writeRegistry(palmTree(kUsr, "Ann", "D:\\Palm"));
  EXPECT_STREQ(hotSyncLastUserName(), "Bob");
  // Both calls return the same object, so there is one instance for the whole program.
  EXPECT_EQ(&hotSyncUsers(), &hotSyncUsers());
}

}  // namespace
