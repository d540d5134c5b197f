// The current user's registry, kept as a REGEDIT4 text file.
//
// The store lives in $TAMSEL_HOME/registry.reg (TAMSEL_HOME defaults to
// ${XDG_CONFIG_HOME:-$HOME/.config}/tamsel). Key paths are relative to
// HKEY_CURRENT_USER and use backslashes ("Software\\Tamsel"). Key and value
// names compare without regard to ASCII case. Values are strings (REG_SZ) or
// 32-bit numbers (REG_DWORD). The calls keep the results of their Windows
// counterparts so that callers can test for the same conditions:
//
//   regOpenKey   - kRegOk, or kRegNotFound when the key does not exist.
//   regCreateKey - kRegOk (key opened, created with its parents if missing),
//                  or kRegError when the store cannot be written.
//   regQueryValue- kRegOk; kRegNotFound when the value is absent;
//                  kRegMoreData when `data` is too small (then *size holds the
//                  size needed). A string's size counts its terminating NUL,
//                  which is written into `data` too.
//   regSetValue  - kRegOk, or kRegError when the store cannot be written
//                  (including a store file that cannot be parsed: it is never
//                  overwritten). A string's data may or may not include a
//                  terminating NUL; anything from the first NUL on is dropped.
//                  A DWORD is exactly 4 bytes, little-endian. Other types, and
//                  value names holding CR or LF, are refused with kRegError.
//                  String data may hold every byte except NUL; CR and LF
//                  round-trip too.
//   regCloseKey  - kRegOk.
//
// A null or empty value name names the key's default value; an empty key
// path names HKEY_CURRENT_USER itself. Every call also returns kRegError for
// a null key or result pointer and when the store file exists but cannot be
// read or parsed. Reading never creates the store or its directory; the first
// write creates both.
//
// Every write is a locked read-modify-write of the whole file, written to a
// new file beside it, synced and renamed over it, so concurrent writers in
// different processes lose nothing and a crash leaves the old file intact.
// Reads see the file as it is at the time of the call.
#ifndef TAMSEL_PLATFORM_REGISTRY_H_
#define TAMSEL_PLATFORM_REGISTRY_H_

#include <cstdint>

namespace platform {

enum RegResult : long {
  kRegOk = 0,
  kRegNotFound = 2,  // ERROR_FILE_NOT_FOUND
  kRegAccessDenied = 5,
  kRegError = 13,      // ERROR_INVALID_DATA: the store cannot be read or written
  kRegMoreData = 234,  // ERROR_MORE_DATA
};

enum RegType : uint32_t {
  kRegSz = 1,     // REG_SZ
  kRegDword = 4,  // REG_DWORD
};

// An open key; null is never a valid open key.
struct RegKeyImpl;
using RegKey = RegKeyImpl*;

long regOpenKey(const char* subKey, RegKey* result);
long regCreateKey(const char* subKey, RegKey* result);
// `type` may be null. On entry *size is the capacity of `data`; on return the
// number of bytes stored (or needed, with kRegMoreData). `data` may be null to
// ask for the size alone.
long regQueryValue(RegKey key, const char* valueName, uint32_t* type, unsigned char* data,
                   uint32_t* size);
long regSetValue(RegKey key, const char* valueName, uint32_t type, const unsigned char* data,
                 uint32_t size);
long regCloseKey(RegKey key);

// The path of the store file ($TAMSEL_HOME/registry.reg), valid until the
// next call in the same thread.
const char* registryFilePath();

}  // namespace platform

#endif  // TAMSEL_PLATFORM_REGISTRY_H_
