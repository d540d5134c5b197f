// The RTF text writer: the RTF reader's token handlers that write the
// temporary text file. Text goes out as Palm text through the output map
// "palm-map", paragraphs end in LF, and formatting travels as two-byte format
// codes (convert/formatcodes.h). A stack of formatting levels follows the
// document's groups so that formatting opened in a group is undone at its end.
//
// Use: point stdin at the RTF file, RTFInitReader(), TextWriterSetOutput(),
// TextWriterInit(), and when that returns 1, RTFReadDocument() and
// TextWriterFinish(); then TextWriterSetOutput(nullptr) and close the stream.
#ifndef TAMSEL_RTFWRITER_WRITER_H_
#define TAMSEL_RTFWRITER_WRITER_H_

#include <cstdio>

// The stream the writer writes to (opened "wb" by the caller, who also closes
// it). Must be set before TextWriterInit, which already writes. The writer
// buffers its bytes: they reach the stream when the buffer fills and when the
// output is set again, so set it to null (or another stream) before closing.
void TextWriterSetOutput(FILE* out);

// Plain text, for readers that do not know format codes: when on, no code
// is written; a heading mark or a separator becomes a line end where one is
// needed to keep text apart, a bookmark's text stays, and a text byte 0x7F
// is left out. Everything else is written as without it. Off at start; it
// stays as set for later documents.
void TextWriterSetPlain(bool plain);

// Resets all writer state (so one document never depends on the one before
// it), installs the writer's class handlers in the reader, writes the plain
// style code and reads "palm-map" through the reader's data-file opener.
// Returns 1 when ready; 0, after writing "Can't read out map!" to standard
// error, when the output map cannot be read.
// REQUIRES: RTFInitReader() has run (it clears the handler tables).
int TextWriterInit();

// Ends a document after RTFReadDocument: writes text still held for a
// bookmark whose end never came, and hands all bytes to the stream.
void TextWriterFinish();

#endif  // TAMSEL_RTFWRITER_WRITER_H_
