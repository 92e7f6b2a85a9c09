// tamborel-cli: the batch front end over the same core as the window, for many files, scripts and
// machines without a display or a sound server.

#include <cstdio>
#include <new>
#include <string>

#include "cli/AddressSpaceLimit.h"
#include "cli/ExitCode.h"
#include "cli/ShownText.h"
#include "cli/StandardStreams.h"
#include "cli/Subcommands.h"
#include "cli/TConsoleMessages.h"

namespace {

constexpr const char* kUsage =
    "usage: tamborel-cli SUBCOMMAND [OPTIONS]\n"
    "\n"
    "  create     generate a source sound (noise or sine)\n"
    "  rhythm     impose a rhythm envelope on a sound\n"
    "  envelope   write an envelope file\n"
    "  info       show what a sound file holds\n"
    "\n"
    "tamborel-cli SUBCOMMAND --help shows the options of each.\n";

}  // namespace

int main(int argc, char** argv) {
  AddressSpaceLimit::FitMalloc();
  OpenMissingStandardStreams();
  TConsoleMessages messages;
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return ecUsage;
  }
  const std::string sSubcommand = argv[1];
  if (sSubcommand == "--help" || sSubcommand == "-h" || sSubcommand == "help") {
    std::fputs(kUsage, stdout);
    return ecOk;
  }
  if (sSubcommand == "--version") {
    std::fputs("tamborel-cli " TAMBOREL_VERSION "\n", stdout);
    return ecOk;
  }
  struct Entry {
    const char* pszName;
    int (*fnRun)(int, char**, TConsoleMessages&);
  };
  static const Entry kSubcommands[] = {
      {"create", RunCreate}, {"rhythm", RunRhythm}, {"envelope", RunEnvelope}, {"info", RunInfo}};
  for (const Entry& e : kSubcommands)
    if (sSubcommand == e.pszName) {
      // The core holds nothing that an unwinding would leave half done: a file being saved is discarded.
      try {
        return e.fnRun(argc - 2, argv + 2, messages);
      } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "Error: not enough memory for the %s command; nothing was written.\n", e.pszName);
        return ecBadInput;
      }
    }
  std::fprintf(stderr, "tamborel-cli: unknown subcommand %s\n\n%s", ShownName(sSubcommand).c_str(), kUsage);
  return ecUsage;
}
