// Reading the text back out of a PalmDOC e-book, for `--extract`.
#ifndef TAMSEL_CONVERT_EXTRACT_H_
#define TAMSEL_CONVERT_EXTRACT_H_

// Writes the text of the e-book `bookPath` to `outPath` (standard output when
// null), without format codes (the byte 0x7F and the code byte after it) when
// `plain` is set. A file is written beside its target and renamed over it
// when complete. Problems are reported as "PROGRAM: MESSAGE" on standard
// error. Returns the exit status: 0 on success, 1 on failure.
int runExtract(const char* programName, const char* bookPath, const char* outPath, bool plain);

#endif  // TAMSEL_CONVERT_EXTRACT_H_
