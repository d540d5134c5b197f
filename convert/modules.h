// The parts of the converter that sit on large libraries: the HTML converter
// (OpenSP), the PDF converter (poppler) and the dialog (Qt 6 Widgets). Each
// is reached through one C function, its entry point, that returns a table
// of the functions the rest of the program calls.
//
// A program or test that links the html and pdf libraries gets the tables
// directly (the `convert` library). folioforge links none of the three: it
// loads each as a module on first use (the `convert_loaded` library), so a
// command line that needs none of them starts without mapping those
// libraries and their dependencies. The modules are `html.so`, `pdf.so` and
// `dialog.so` in LIBDIR/folioforge (see modulePaths()). They hold only their
// own folder's code: the job, the library directory, the RTF reader and
// writer and the HotSync lookups they call are the program's, which exports
// them, so there is one copy of every piece of state.
#ifndef TAMSEL_CONVERT_MODULES_H_
#define TAMSEL_CONVERT_MODULES_H_

#include <string>
#include <vector>

#include "convert/driver.h"

// Changes whenever a table below or what the modules take from the program
// changes. A module is used only when its `abi` matches and it was built
// from the same version of the project (`version`, TAMSEL_VERSION).
inline constexpr int kModuleAbi = 1;

// html.so: the HTML converter (html/html.h).
struct HtmlModule {
  int abi;
  const char* version;
  const char* (*setSgmlSearchPath)();
  const char* (*convert)();
  void (*setPlainText)(bool plain);
};
extern "C" const HtmlModule* tamsel_html_module();

// pdf.so: the PDF converter (pdf/pdf.h).
struct PdfModule {
  int abi;
  const char* version;
  const char* (*convert)();
};
extern "C" const PdfModule* tamsel_pdf_module();

// dialog.so: the converter dialog (ui/converter_app.h).
struct DialogModule {
  int abi;
  const char* version;
  // Starts Qt with `programName`, runs the converter dialog with `files`
  // (the command line's file arguments; the dialog takes the first) and
  // `convert` as its Convert action, and returns the exit status.
  // REQUIRES: hasDisplay().
  int (*run)(const char* programName, const char* const* files, int fileCount,
             void (*convert)(ConverterUi&));
};
extern "C" const DialogModule* tamsel_dialog_module();

// The tables as the driver reaches them. Null when the module cannot be
// used; `*error` then says why, in a message for the user that stays valid
// for the rest of the run.
const HtmlModule* htmlModule(const char** error);
const PdfModule* pdfModule(const char** error);

// convert_loaded only: the dialog's table, loaded like the converters'.
const DialogModule* dialogModule(const char** error);

// convert_loaded only: where a module named `file` is looked for, in order:
// the way from the running program to the modules (TAMSEL_MODULE_RELDIR,
// the same in the build tree as in an installed tree, so that a program
// always finds the modules built with it), then the install directory
// (TAMSEL_MODULE_DIR). The first that exists is loaded.
std::vector<std::string> modulePaths(const char* file);

#endif  // TAMSEL_CONVERT_MODULES_H_
