#pragma once

#include <string>
#include <vector>

// What `tamborel [OPTION...] [FILE...]` asks for, read before the application object exists, so that
// --help, --version and a mistyped option need no display. Qt's own options (-platform NAME, -style NAME,
// -reverse, ...) are passed on to Qt; "--" ends the options, so a file may begin with "-".
struct WindowCommandLine {
  enum TAction { waRun, waHelp, waVersion, waUsageError };
  TAction eAction = waRun;
  std::vector<std::string> files;  // in the order given, to open once the window is up
  std::string sError;              // with waUsageError: what was wrong
};

WindowCommandLine ReadWindowCommandLine(int argc, const char* const* argv);

// The text --help prints.
extern const char* const kWindowUsage;
