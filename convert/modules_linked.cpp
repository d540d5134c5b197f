// The HTML and PDF converters linked into the program (convert/modules.h).
#include "convert/modules.h"

const HtmlModule* htmlModule(const char**) { return tamsel_html_module(); }
const PdfModule* pdfModule(const char**) { return tamsel_pdf_module(); }
