// The HTML, PDF and dialog modules, loaded on first use (convert/modules.h).
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "convert/modules.h"

#if !defined(TAMSEL_MODULE_RELDIR) || !defined(TAMSEL_MODULE_DIR) || !defined(TAMSEL_VERSION)
#error "TAMSEL_MODULE_RELDIR, TAMSEL_MODULE_DIR and TAMSEL_VERSION come from convert/CMakeLists.txt"
#endif

namespace {

// The directory of the running program, ending in "/"; empty when it
// cannot be found.
std::string programDirectory() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof path) return "";
  const std::string exe(path, static_cast<std::size_t>(n));
  return exe.substr(0, exe.rfind('/') + 1);
}

// One module: loaded at most once, the outcome kept for the rest of the run.
struct Module {
  const char* what;   // "HTML converter": for the messages
  const char* file;   // "html.so"
  const char* entry;  // "tamsel_html_module"
  bool tried = false;
  const void* table = nullptr;
  std::string error;
};

Module html{"HTML converter", "html.so", "tamsel_html_module", false, nullptr, {}};
Module pdf{"PDF converter", "pdf.so", "tamsel_pdf_module", false, nullptr, {}};
Module dialog{"dialog", "dialog.so", "tamsel_dialog_module", false, nullptr, {}};

// Finds, loads and checks the module; fills `m.table` or `m.error`.
template <typename Table>
void openModule(Module& m) {
  const std::vector<std::string> paths = modulePaths(m.file);
  const std::string* found = nullptr;
  for (const std::string& p : paths) {
    if (access(p.c_str(), F_OK) == 0) {
      found = &p;
      break;
    }
  }
  const std::string name = std::string("The ") + m.what;
  if (found == nullptr) {
    m.error = name + " is not installed: there is no";
    for (std::size_t i = 0; i < paths.size(); ++i) {
      m.error += (i == 0 ? " " : " nor ") + paths[i];
    }
    return;
  }
  // Every symbol is bound now, so that a module that does not fit the
  // program is refused here with a message rather than ending the program
  // at its first call.
  void* handle = dlopen(found->c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    m.error = name + " cannot be loaded: " + (why != nullptr ? why : *found);
    return;
  }
  using Entry = const Table* (*)();
  const auto entry = reinterpret_cast<Entry>(dlsym(handle, m.entry));
  const Table* table = entry != nullptr ? entry() : nullptr;
  if (table == nullptr || table->abi != kModuleAbi ||
      std::strcmp(table->version, TAMSEL_VERSION) != 0) {
    m.error = name + " " + *found + " does not belong to this program (version " TAMSEL_VERSION ")";
    dlclose(handle);
    return;
  }
  m.table = table;
}

template <typename Table>
const Table* load(Module& m, const char** error) {
  if (!m.tried) {
    m.tried = true;
    openModule<Table>(m);
  }
  if (m.table == nullptr && error != nullptr) *error = m.error.c_str();
  return static_cast<const Table*>(m.table);
}

}  // namespace

std::vector<std::string> modulePaths(const char* file) {
  std::vector<std::string> paths;
  std::string dir = programDirectory();
  if (!dir.empty()) {
    // The program's directory is a real one (the kernel resolved the link),
    // so each ".." simply drops its last component.
    dir.pop_back();
    std::string_view rel = TAMSEL_MODULE_RELDIR;
    while (!rel.empty()) {
      const std::size_t slash = rel.find('/');
      const std::string_view part = rel.substr(0, slash);
      rel = slash == std::string_view::npos ? std::string_view() : rel.substr(slash + 1);
      if (part == "..") {
        const std::size_t cut = dir.rfind('/');
        dir.erase(cut == std::string::npos ? 0 : cut);  // "" is the root
      } else if (!part.empty() && part != ".") {
        dir += '/';
        dir += part;
      }
    }
    paths.push_back(dir + "/" + file);
  }
  const std::string installed = std::string(TAMSEL_MODULE_DIR "/") + file;
  if (paths.empty() || paths[0] != installed) paths.push_back(installed);
  return paths;
}

const HtmlModule* htmlModule(const char** error) { return load<HtmlModule>(html, error); }
const PdfModule* pdfModule(const char** error) { return load<PdfModule>(pdf, error); }
const DialogModule* dialogModule(const char** error) { return load<DialogModule>(dialog, error); }
