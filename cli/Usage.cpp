#include "cli/Usage.h"

#include <cstdio>

#include "cli/ExitCode.h"

int ShowHelp(const char* pszUsage) {
  std::fputs(pszUsage, stdout);
  return ecOk;
}

int UsageError(const char* pszSubcommand, const std::string& sError, const char* pszUsage) {
  // The synopsis only (the usage up to its first blank line); --help has the rest.
  const std::string sUsage = pszUsage;
  const std::string sSynopsis = sUsage.substr(0, sUsage.find("\n\n") + 1);
  std::fprintf(stderr, "tamborel-cli %s: %s\n%s(tamborel-cli %s --help shows every option)\n", pszSubcommand,
               sError.c_str(), sSynopsis.c_str(), pszSubcommand);
  return ecUsage;
}
