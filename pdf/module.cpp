// The PDF converter's entry point (convert/modules.h).
#include "convert/modules.h"
#include "pdf/pdf.h"

extern "C" const PdfModule* tamsel_pdf_module() {
  static constexpr PdfModule kTable{kModuleAbi, TAMSEL_VERSION, convertPdf};
  return &kTable;
}
