// The RTF conversion run: points the RTF reader at the job's input file and
// the RTF text writer at the job's temporary text file, and reads the
// document.
#ifndef TAMSEL_CONVERT_RTFRUN_H_
#define TAMSEL_CONVERT_RTFRUN_H_

// Converts conversionJob().inputPath into conversionJob().tempTextPath.
// `fatalHandler` (may be null: the reader's current one stays) is what the
// reader calls on a fatal error; it must not return. Data files are found in
// the library directory. Returns null on success (also when the output map
// cannot be read: the writer says so on standard error and the document is
// not read), or "No input file", "Unable open input file", "Unable to create
// temporary text file", "Unable to write temporary text file".
// Standard input stays attached to the input file afterwards.
const char* convertRtf(void (*fatalHandler)(const char* message));

#endif  // TAMSEL_CONVERT_RTFRUN_H_
