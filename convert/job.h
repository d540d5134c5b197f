// The conversion job: the names of the current conversion, derived from the
// input name, and the rules that derive them.
#ifndef TAMSEL_CONVERT_JOB_H_
#define TAMSEL_CONVERT_JOB_H_

#include <cstddef>
#include <string>

// The longest database title: the PalmDOC name field holds 31 bytes and a NUL.
inline constexpr std::size_t kMaxTitleLength = 31;

// The names of the current conversion. One program-wide instance (the
// `conversionJob()` below), empty at start and kept from one conversion to
// the next; `deriveJobNames` replaces all five fields together.
struct ConversionJob {
  std::string inputPath;     // the input file, as named
  std::string outputPath;    // the database to write (".pdb")
  std::string title;         // database name, at most kMaxTitleLength bytes
  std::string tempTextPath;  // the temporary text file (".txt")
  std::string fileType;      // lower-cased text after the last "." of the input
};

ConversionJob& conversionJob();

// Fills the job from an input name. `installDir` (may be null or empty: the
// database goes beside the input) is prefixed to the database's file name as
// it stands, so it must end with a separator. `titleOverride` (may be null
// or empty) replaces the title taken from the file name. A null or empty
// input name leaves the job as it was.
void deriveJobNames(const char* inputName, const char* installDir, const char* titleOverride);

// Claims the job's temporary text name before a converter writes it. When a
// file of that name already exists it is left alone and `tempTextPath`
// becomes a fresh unique name beside it ("<name>-XXXXXX.txt"). Returns true
// when this call created the (empty) file now named by `tempTextPath`.
bool claimTempTextName(ConversionJob& job);

// After a failed converter: removes the temporary text when this conversion
// created it (`claimed`, from claimTempTextName) and it is still empty. What
// a converter wrote stays.
void releaseEmptyTempText(const ConversionJob& job, bool claimed);

// Points the job's database at `override` (see DialogFields::outputOverride):
// a value ending in "/" is a directory that keeps the derived file name.
// An empty override changes nothing.
void applyOutputOverride(ConversionJob& job, const std::string& override);

// True when the job's database path names the input file itself.
bool outputIsInput(const ConversionJob& job);

#endif  // TAMSEL_CONVERT_JOB_H_
