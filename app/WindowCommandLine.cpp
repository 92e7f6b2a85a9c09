/*
 * Sorts the arguments in one pass into files, Qt's options and the window's own. Help, version or
 * an unknown option ends the pass at once, so nothing after it is looked at. Qt's options are only
 * stepped over, and argv stays unchanged for Qt to read.
 */
#include "app/WindowCommandLine.h"

#include <cstring>

const char* const kWindowUsage =
    "usage: tamborel [FILE...]\n"
    "\n"
    "Opens the Tamborel window; each FILE opens as \"&Load\" would open it (a .env file as the envelope's\n"
    "\"Lo&ad\").\n"
    "\n"
    "  --help       print this text and exit\n"
    "  --version    print the version and exit\n"
    "  --           what follows are files, even when they begin with -\n"
    "\n"
    "Qt's own options (-platform NAME, -display NAME, -style NAME, ...) are passed on to Qt.\n"
    "tamborel-cli runs the same commands without a window.\n";

namespace {

// Qt's documented application options, those that take a value first.
constexpr const char* kQtOptionsWithValue[] = {"-platform", "-platformpluginpath", "-platformtheme", "-plugin",
                                               "-qmljsdebugger", "-qwindowgeometry", "-qwindowicon",
                                               "-qwindowtitle", "-session", "-display", "-geometry", "-style",
                                               "-stylesheet"};
constexpr const char* kQtFlags[] = {"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync"};

// N is deduced, so one function serves both lists; the whole argument must match, case included.
template <std::size_t N>
bool IsOneOf(const char* pszArg, const char* const (&list)[N]) {
  for (const char* pszName : list)
    if (std::strcmp(pszArg, pszName) == 0) return true;
  return false;
}

}  // namespace

WindowCommandLine ReadWindowCommandLine(int argc, const char* const* argv) {
  WindowCommandLine line;
  bool bOptions = true;
  for (int i = 1; i < argc; ++i) {
    const char* pszArg = argv[i];
    // A lone "-" is a file, and so is an empty argument, whose first character is the terminator.
    if (!bOptions || pszArg[0] != '-' || std::strcmp(pszArg, "-") == 0) {
      line.files.emplace_back(pszArg);
    } else if (std::strcmp(pszArg, "--") == 0) {
      // After this "--help" is a file name as well.
      bOptions = false;
    } else if (std::strcmp(pszArg, "--help") == 0 || std::strcmp(pszArg, "-h") == 0) {
      line.eAction = WindowCommandLine::waHelp;
      return line;
    } else if (std::strcmp(pszArg, "--version") == 0) {
      line.eAction = WindowCommandLine::waVersion;
      return line;
    } else if (IsOneOf(pszArg, kQtOptionsWithValue)) {
      // Without the skip, Fusion in "-style Fusion" would be taken for a file.
      ++i;  // Qt reads it, and its value, itself
    } else if (!IsOneOf(pszArg, kQtFlags)) {
      // Files gathered before the unknown option stay in the result, but main exits on this action
      // without opening them.
      line.eAction = WindowCommandLine::waUsageError;
      line.sError = std::string("unknown option ") + pszArg;
      return line;
    }
  }
  return line;
}
