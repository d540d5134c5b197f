// The PalmDOC writer: turns a finished text file into a PalmDOC e-book
// (a Palm OS record database of type "TEXt", creator "REAd") whose text
// records hold at most 4096 bytes each, optionally compressed.
#ifndef TAMSEL_PALMDOC_PALMDOC_H_
#define TAMSEL_PALMDOC_PALMDOC_H_

// Writes the database `dbPath` from the text file `textPath` with `title`
// (its first 31 bytes) as the database name. Returns null on success or a
// constant message text ("darevev: ..."):
//   "darevev: problem opening files" - the text is not a readable regular
//       file, or the database cannot be created where `dbPath` names it;
//   "darevev: text too long for a PalmDOC database" - more than 65534
//       records of 4096 bytes; nothing is written;
//   "darevev: problem reading the text file", "darevev: problem writing the
//       database file" - an I/O error (or the text shrank) during the run;
//   "darevev: Failed to select proper byte swapping algorithm".
// The database is written to a new file beside `dbPath` (permissions 0666
// less the umask), synced, and renamed over it only when complete, so a
// failed run leaves an earlier file of that name as it was.
const char* writePalmDoc(const char* textPath, const char* dbPath, const char* title,
                         bool compress);

// When on, every record passes the control-byte filter (bytes 0 to 8 dropped,
// CR LF and lone CR become LF) before compression. Off by default.
void setStripControlBytes(bool on);
bool stripControlBytes();

#endif  // TAMSEL_PALMDOC_PALMDOC_H_
