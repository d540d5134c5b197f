// The registry store: a REGEDIT4 text file read whole for every call and
// rewritten whole, under an exclusive lock, for every change.
//
// File layout, as written:
//
//   REGEDIT4
//   <blank line>
//   [HKEY_CURRENT_USER\Software]
//   <blank line>
//   [HKEY_CURRENT_USER\Software\Tamsel]
//   "Directory"="/usr/share/folioforge"
//   "Count"=dword:0000001a
//   @="the key's default value"
//   <blank line>
//
// Names and string data escape only '\' and '"'. Every other byte, UTF-8 or
// not, is written as it is. A string holding a CR or LF byte cannot stand on
// one line, so it is written in the file format's raw form for typed data,
// hex(1):xx,xx,...,00 (its bytes and a terminating zero), and reads back as
// the same string. Key and value names with CR or LF are refused.
//
// The reader also accepts what a hand-edited or exported file may hold: CRLF
// line ends, ';' comment lines, hex: and hex(N): data (kept with their type
// and written back unchanged), hex data continued over lines ending in '\',
// sections of other hives (kept, never reachable) and repeated sections
// (merged). Anything else makes the file unparseable: calls then fail and
// the file is never rewritten.
#include "platform/registry.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system.h"

namespace platform {

struct RegKeyImpl {
  std::string path;  // full key path, "HKEY_CURRENT_USER\..."
};

namespace {

constexpr std::string_view kHeader = "REGEDIT4";
constexpr std::string_view kRoot = "HKEY_CURRENT_USER";
// A store larger than this is not one we wrote; refuse it rather than hold it.
constexpr size_t kMaxStoreBytes = 64u << 20;

struct Value {
  std::string name;  // empty: the key's default value, written as @
  uint32_t type = kRegSz;
  std::string data;  // string bytes without a terminator, or raw bytes
};

struct Key {
  std::string path;
  std::vector<Value> values;
};

struct Store {
  std::vector<Key> keys;
};

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  }
  return true;
}

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Splits a key path at backslashes, dropping empty components, so that
// "Software\\Tamsel\\" and "\\Software\\Tamsel" name the same key.
std::vector<std::string> splitKeyPath(std::string_view path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string joinKeyPath(const std::vector<std::string>& parts, size_t count) {
  std::string path;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) path += '\\';
    path += parts[i];
  }
  return path;
}

Key* findKey(Store& store, std::string_view path) {
  for (Key& key : store.keys) {
    if (equalsIgnoreCase(key.path, path)) return &key;
  }
  return nullptr;
}

// A key exists when it has a section of its own or is the parent of one.
const Key* keyAtOrBelow(const Store& store, std::string_view path) {
  for (const Key& key : store.keys) {
    if (key.path.size() < path.size()) continue;
    if (!equalsIgnoreCase(std::string_view(key.path).substr(0, path.size()), path)) continue;
    if (key.path.size() == path.size() || key.path[path.size()] == '\\') return &key;
  }
  return nullptr;
}

bool keyExists(const Store& store, std::string_view path) {
  return equalsIgnoreCase(path, kRoot) || keyAtOrBelow(store, path) != nullptr;
}

Value* findValue(Key& key, std::string_view name) {
  for (Value& value : key.values) {
    if (equalsIgnoreCase(value.name, name)) return &value;
  }
  return nullptr;
}

// The spelling under which `path` already exists, or `path` itself.
std::string existingSpelling(const Store& store, const std::string& path) {
  const Key* key = keyAtOrBelow(store, path);
  return key == nullptr ? path : key->path.substr(0, path.size());
}

// Finds or adds the section of a full key path. With `withParents`, every
// missing parent below the hive gets a section too, as an export lists them.
// Existing parts of the path keep the case they were created with.
Key& createKey(Store& store, std::string_view path, bool withParents) {
  std::vector<std::string> parts = splitKeyPath(path);
  std::string resolved;
  Key* key = nullptr;
  for (size_t i = 0; i < parts.size(); ++i) {
    resolved = existingSpelling(store, resolved.empty() ? parts[i] : resolved + '\\' + parts[i]);
    bool last = i + 1 == parts.size();
    if (!last && (!withParents || i == 0)) continue;
    key = findKey(store, resolved);
    if (key == nullptr) {
      store.keys.push_back(Key{resolved, {}});
      key = &store.keys.back();
    }
  }
  return *key;
}

// ---- Parsing ----

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = lowerAscii(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads a quoted text starting at line[*pos] == '"'; leaves *pos after the
// closing quote.
bool parseQuoted(std::string_view line, size_t* pos, std::string* out) {
  out->clear();
  size_t i = *pos + 1;
  while (i < line.size()) {
    char c = line[i];
    if (c == '"') {
      *pos = i + 1;
      return true;
    }
    if (c == '\\') {
      if (i + 1 >= line.size() || (line[i + 1] != '\\' && line[i + 1] != '"')) return false;
      c = line[i + 1];
      ++i;
    }
    out->push_back(c);
    ++i;
  }
  return false;
}

bool parseDword(std::string_view text, std::string* out) {
  if (text.empty() || text.size() > 8) return false;
  uint32_t v = 0;
  for (char c : text) {
    int d = hexDigit(c);
    if (d < 0) return false;
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  out->clear();
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  return true;
}

// "xx,xx,...": comma-separated two-digit hex bytes, possibly none.
bool parseHexBytes(std::string_view text, std::string* out) {
  out->clear();
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i + 2 > text.size()) return false;
    int hi = hexDigit(text[i]), lo = hexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out->push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
    if (i == text.size()) break;
    if (text[i] != ',' || i + 1 == text.size()) return false;
    ++i;
  }
  return true;
}

// Parses the data after '=' into a value's type and bytes.
bool parseData(std::string_view text, Value* value) {
  if (!text.empty() && text[0] == '"') {
    size_t pos = 0;
    if (!parseQuoted(text, &pos, &value->data) || pos != text.size()) return false;
    value->type = kRegSz;
    return true;
  }
  if (text.substr(0, 6) == "dword:") {
    value->type = kRegDword;
    return parseDword(text.substr(6), &value->data);
  }
  if (text.substr(0, 4) == "hex:") {
    value->type = 3;  // REG_BINARY
    return parseHexBytes(text.substr(4), &value->data);
  }
  if (text.substr(0, 4) == "hex(") {
    size_t close = text.find("):");
    if (close == std::string_view::npos || close == 4 || close > 12) return false;
    uint32_t type = 0;
    for (char c : text.substr(4, close - 4)) {
      int d = hexDigit(c);
      if (d < 0) return false;
      type = type * 16 + static_cast<uint32_t>(d);
    }
    value->type = type;
    if (!parseHexBytes(text.substr(close + 2), &value->data)) return false;
    if (type == kRegSz) {
      // A string is its bytes up to the first zero.
      size_t nul = value->data.find('\0');
      if (nul != std::string::npos) value->data.resize(nul);
    }
    return true;
  }
  return false;
}

void setValue(Key& key, Value value) {
  if (Value* existing = findValue(key, value.name)) {
    existing->type = value.type;
    existing->data = std::move(value.data);
  } else {
    key.values.push_back(std::move(value));
  }
}

bool parseStore(std::string_view text, Store* store) {
  store->keys.clear();
  if (text.empty()) return true;  // an empty file holds no keys
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
      line.remove_suffix(1);
    }
    lines.push_back(line);
    start = end + 1;
  }
  if (lines.empty() || lines[0] != kHeader) return false;

  Key* current = nullptr;
  for (size_t n = 1; n < lines.size(); ++n) {
    std::string_view line = lines[n];
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      if (line.back() != ']' || line.size() < 3) return false;
      std::vector<std::string> parts = splitKeyPath(line.substr(1, line.size() - 2));
      if (parts.empty() || parts[0][0] == '-') return false;  // "[-KEY]" deletes on import
      current = &createKey(*store, joinKeyPath(parts, parts.size()), false);
      continue;
    }
    if (current == nullptr) return false;
    Value value;
    size_t pos = 0;
    if (line[0] == '@') {
      pos = 1;
    } else if (line[0] == '"') {
      if (!parseQuoted(line, &pos, &value.name)) return false;
    } else {
      return false;
    }
    if (pos >= line.size() || line[pos] != '=') return false;
    std::string data(line.substr(pos + 1));
    // Hex data may continue over lines that end in a backslash.
    while (!data.empty() && data.back() == '\\' && data.rfind("hex", 0) == 0) {
      data.pop_back();
      if (++n >= lines.size()) return false;
      std::string_view next = lines[n];
      while (!next.empty() && (next[0] == ' ' || next[0] == '\t')) next.remove_prefix(1);
      data += next;
    }
    if (!parseData(data, &value)) return false;
    // Pointers into store->keys stay valid: no key is added until the next section.
    setValue(*current, std::move(value));
  }
  return true;
}

// ---- Writing ----

void appendQuoted(std::string* out, std::string_view text) {
  out->push_back('"');
  for (char c : text) {
    if (c == '\\' || c == '"') out->push_back('\\');
    out->push_back(c);
  }
  out->push_back('"');
}

constexpr char kHexDigits[] = "0123456789abcdef";

void appendHexBytes(std::string* out, std::string_view bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) out->push_back(',');
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    out->push_back(kHexDigits[b >> 4]);
    out->push_back(kHexDigits[b & 15]);
  }
}

void appendData(std::string* out, const Value& value) {
  if (value.type == kRegSz && !hasLineBreak(value.data)) {
    appendQuoted(out, value.data);
  } else if (value.type == kRegDword && value.data.size() == 4) {
    // Stored little-endian, written as eight hex digits, most significant first.
    *out += "dword:";
    for (size_t i = 4; i-- > 0;) {
      unsigned char b = static_cast<unsigned char>(value.data[i]);
      out->push_back(kHexDigits[b >> 4]);
      out->push_back(kHexDigits[b & 15]);
    }
  } else if (value.type == 3) {
    *out += "hex:";
    appendHexBytes(out, value.data);
  } else {
    char prefix[24];
    std::snprintf(prefix, sizeof prefix, "hex(%x):", static_cast<unsigned>(value.type));
    *out += prefix;
    // A string that cannot stand in quotes keeps its terminator in this form.
    appendHexBytes(out, value.type == kRegSz ? value.data + '\0' : value.data);
  }
}

std::string serializeStore(const Store& store) {
  std::string out(kHeader);
  out += "\n\n";
  for (const Key& key : store.keys) {
    out += '[';
    out += key.path;
    out += "]\n";
    for (const Value& value : key.values) {
      if (value.name.empty()) {
        out += '@';
      } else {
        appendQuoted(&out, value.name);
      }
      out += '=';
      appendData(&out, value);
      out += '\n';
    }
    out += '\n';
  }
  return out;
}

// ---- Files ----

std::string storePath() { return tamselHome() + "/registry.reg"; }

enum class ReadResult { kOk, kMissing, kError };

ReadResult readFile(const std::string& path, std::string* out) {
  out->clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? ReadResult::kMissing : ReadResult::kError;
  char buf[16384];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || out->size() + static_cast<size_t>(n) > kMaxStoreBytes) {
      close(fd);
      return ReadResult::kError;
    }
    if (n == 0) break;
    out->append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return ReadResult::kOk;
}

// Loads the store at `path`; a missing file is an empty store. False when
// the file cannot be read or parsed.
bool loadStore(const std::string& path, Store* store) {
  std::string text;
  switch (readFile(path, &text)) {
    case ReadResult::kMissing:
      store->keys.clear();
      return true;
    case ReadResult::kOk:
      return parseStore(text, store);
    case ReadResult::kError:
      break;
  }
  return false;
}

bool makeDirectories(const std::string& dir) {
  if (dir.empty()) return false;
  for (size_t i = 1; i <= dir.size(); ++i) {
    if (i < dir.size() && dir[i] != '/') continue;
    std::string prefix = dir.substr(0, i);
    if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool writeAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Writes the new store beside the old one, syncs it and renames it over the
// old one, so a reader or a crash sees either the old file or the new one.
bool replaceStore(const std::string& dir, const std::string& path, const std::string& data) {
  std::string tmp = path + ".tmp.XXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0) return false;
  bool ok = writeAll(fd, data) && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  if (ok) ok = rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) {
    unlink(tmp.c_str());
    return false;
  }
  // Make the rename itself durable; the new file is in place either way.
  int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    fsync(dirFd);
    close(dirFd);
  }
  return true;
}

// Runs `change` on the current store under the exclusive lock and writes the
// result when `change` reports a modification. `change` returns kRegOk with
// *modified set, or an error that leaves the file alone.
template <typename Change>
long modifyStore(Change change) {
  std::string dir = tamselHome();
  if (!makeDirectories(dir)) return kRegError;
  std::string path = dir + "/registry.reg";
  std::string lockPath = path + ".lock";
  int lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd < 0) return kRegError;
  int rc;
  do {
    rc = flock(lockFd, LOCK_EX);
  } while (rc != 0 && errno == EINTR);
  long result = kRegError;
  if (rc == 0) {
    Store store;
    if (loadStore(path, &store)) {
      bool modified = false;
      result = change(store, &modified);
      if (result == kRegOk && modified && !replaceStore(dir, path, serializeStore(store))) {
        result = kRegError;
      }
    }
  }
  close(lockFd);  // releases the lock
  return result;
}

std::string fullKeyPath(const char* subKey) {
  std::vector<std::string> parts = splitKeyPath(subKey == nullptr ? "" : subKey);
  std::string path(kRoot);
  for (const std::string& part : parts) {
    path += '\\';
    path += part;
  }
  return path;
}

}  // namespace

long regOpenKey(const char* subKey, RegKey* result) {
  if (result == nullptr) return kRegError;
  *result = nullptr;
  Store store;
  if (!loadStore(storePath(), &store)) return kRegError;
  std::string path = fullKeyPath(subKey);
  if (!keyExists(store, path)) return kRegNotFound;
  *result = new RegKeyImpl{path};
  return kRegOk;
}

long regCreateKey(const char* subKey, RegKey* result) {
  if (result == nullptr) return kRegError;
  *result = nullptr;
  if (subKey != nullptr && hasLineBreak(subKey)) return kRegError;
  std::string path = fullKeyPath(subKey);
  long rc = modifyStore([&](Store& store, bool* modified) -> long {
    if (findKey(store, path) == nullptr) {
      createKey(store, path, true);
      *modified = true;
    }
    return kRegOk;
  });
  if (rc != kRegOk) return rc;
  *result = new RegKeyImpl{path};
  return kRegOk;
}

long regQueryValue(RegKey key, const char* valueName, uint32_t* type, unsigned char* data,
                   uint32_t* size) {
  if (key == nullptr || (data != nullptr && size == nullptr)) return kRegError;
  Store store;
  if (!loadStore(storePath(), &store)) return kRegError;
  Key* found = findKey(store, key->path);
  Value* value = found == nullptr ? nullptr : findValue(*found, valueName ? valueName : "");
  if (value == nullptr) return kRegNotFound;
  size_t needed = value->data.size() + (value->type == kRegSz ? 1 : 0);
  if (needed > UINT32_MAX) return kRegError;
  if (type != nullptr) *type = value->type;
  if (size == nullptr) return kRegOk;
  uint32_t capacity = *size;
  *size = static_cast<uint32_t>(needed);
  if (data == nullptr) return kRegOk;
  if (capacity < needed) return kRegMoreData;
  if (!value->data.empty()) std::memcpy(data, value->data.data(), value->data.size());
  if (value->type == kRegSz) data[value->data.size()] = '\0';
  return kRegOk;
}

long regSetValue(RegKey key, const char* valueName, uint32_t type, const unsigned char* data,
                 uint32_t size) {
  if (key == nullptr || (data == nullptr && size != 0)) return kRegError;
  std::string name = valueName ? valueName : "";
  if (hasLineBreak(name)) return kRegError;
  Value value{name, type, {}};
  const char* bytes = reinterpret_cast<const char*>(data);
  if (type == kRegSz) {
    // The string ends at its first zero byte, or after `size` bytes.
    size_t length = 0;
    while (length < size && bytes[length] != '\0') ++length;
    value.data.assign(bytes, length);
  } else if (type == kRegDword) {
    if (size != 4) return kRegError;
    value.data.assign(bytes, 4);
  } else {
    return kRegError;
  }
  return modifyStore([&](Store& store, bool* modified) -> long {
    Key& target = createKey(store, key->path, true);
    Value* existing = findValue(target, value.name);
    if (existing != nullptr && existing->type == value.type && existing->data == value.data) {
      return kRegOk;  // unchanged: no need to rewrite the file
    }
    setValue(target, std::move(value));
    *modified = true;
    return kRegOk;
  });
}

long regCloseKey(RegKey key) {
  delete key;
  return kRegOk;
}

const char* registryFilePath() {
  thread_local std::string path;
  path = storePath();
  return path.c_str();
}

}  // namespace platform
