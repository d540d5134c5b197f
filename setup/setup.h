// The steps of the setup program, without any window: it takes its current
// directory to be the converters' library directory, appends a PATH line for
// it to C:\AUTOEXEC.BAT (once per run) and records it as the registry value
// Software\Tamsel / Directory (at every repaint of its window). The window
// and the --batch mode both run these steps.
#ifndef TAMSEL_SETUP_SETUP_H_
#define TAMSEL_SETUP_SETUP_H_

#include <string>

// What stands for the current directory when it cannot be queried. It is
// shown, never recorded: with no directory to record, neither the PATH line
// nor the registry value is written, and the outcome is a failure.
inline constexpr const char* kNoCurrentDirectory = "Can't get cws";

// The registry result when there was no current directory to record.
inline constexpr int kNoDirectory = 3;

// The registry key and value that the converters read when RTFLIBDIR is unset.
inline constexpr const char* kLibraryKey = "Software\\Tamsel";
inline constexpr const char* kLibraryValue = "Directory";

// The file the PATH line goes to, as a Windows path (mapped into TAMSEL_HOME).
inline constexpr const char* kAutoexecPath = "C:\\AUTOEXEC.BAT";

// The current directory, or kNoCurrentDirectory when it cannot be queried.
std::string setupCurrentDirectory();

// Appends "set PATH=%PATH%;<directory>\n" to C:\AUTOEXEC.BAT, creating the
// file (and the directory standing for drive C) when missing. Returns false
// when the file cannot be opened or written.
bool appendPathLine(const std::string& directory);

// Sets the string value `valueName` of `keyPath` under HKEY_CURRENT_USER to
// `data` (stored without a terminating NUL), opening the key or else creating
// it. Returns 0 on success; 1 when the key can be neither opened nor created,
// or `valueName` is null or empty; 2 when the value cannot be set.
int writeRegistryValue(const char* keyPath, const char* valueName, const char* data);

// The text the window shows for a registry result: "Setup Succeeded: " and
// the directory for 0, "Setup Failed: Can't get cws\n" for kNoDirectory,
// otherwise "Setup Failed: <result>\n". The text grows with the directory;
// nothing is cut.
std::string setupResultText(int result, const std::string& directory);

// The work done for every message the window receives: queries the current
// directory and, until it has once succeeded in this process, appends the
// PATH line (when there is a directory). Returns the directory, or
// kNoCurrentDirectory.
std::string setupOnMessage();

// Whether the PATH line has been appended in this process.
bool setupPathLineAppended();

// Records `directory` as Software\Tamsel / Directory; writeRegistryValue's
// result, or kNoDirectory (and nothing written) for kNoCurrentDirectory.
int recordLibraryDirectory(const std::string& directory);

// The work of one repaint: records `directory` in the registry and returns
// the window text for the result.
std::string setupPaintText(const std::string& directory);

// The steps once, without a window: setupOnMessage, then setupPaintText.
// Returns the registry result (0 on success) and stores the text in `text`.
int runSetupSteps(std::string& text);

#endif  // TAMSEL_SETUP_SETUP_H_
