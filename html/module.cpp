// The HTML converter's entry point (convert/modules.h).
#include "convert/modules.h"
#include "html/html.h"

extern "C" const HtmlModule* tamsel_html_module() {
  static constexpr HtmlModule kTable{kModuleAbi, TAMSEL_VERSION, setSgmlSearchPath, convertHtml,
                                     setHtmlPlainText};
  return &kTable;
}
