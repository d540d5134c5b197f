// The library directory: where the converters find their data files
// ("palm-map", the charset maps, the SGML catalog). It is named by the
// environment variable RTFLIBDIR or, when that is unset, by the registry
// value Software\Tamsel / Directory that the setup program writes.
#ifndef TAMSEL_CONVERT_LIBRARY_H_
#define TAMSEL_CONVERT_LIBRARY_H_

#include <cstdio>

// Makes sure RTFLIBDIR is set (taking it from the registry when missing, for
// the rest of the run) and that it holds "palm-map". Returns null when the
// directory is usable, otherwise the message to show.
const char* checkLibraryDirectory();

// Opens a data file by name: as given, then (unless the name holds a ":")
// in $RTFLIBDIR, then in ".". Directories are skipped. Returns null when the
// file is found nowhere. The caller closes the stream.
FILE* openLibraryFile(const char* name, const char* mode);

#endif  // TAMSEL_CONVERT_LIBRARY_H_
