#include <string>

#include "cli/CliArguments.h"
#include "cli/ExitCode.h"
#include "cli/Subcommands.h"
#include "cli/Usage.h"
#include "platform/TMessages.h"
#include "rhythm/SeamlessCo.h"
#include "rhythm/TestPattern.h"

namespace {

constexpr const char* kUsage =
    "usage: tamborel-cli envelope -o OUT.env (--test | --from IN.env)\n"
    "\n"
    "Writes an envelope file of the window's envelope: 369 points and the seam, 370 values.\n"
    "\n"
    "  -o OUT.env      the envelope file to write\n"
    "  --test          the \"Test\" pattern, seam 0.5\n"
    "  --from IN.env   a block file brought onto the envelope (normalised to 0..1 and resampled)\n"
    "\n"
    "Exit status: 0 done, 1 bad input or a failed file, 2 usage.\n";

}  // namespace

int RunEnvelope(int argc, char** argv, TConsoleMessages&) {
  CliArguments args({{"-o", true}, {"--test", false}, {"--from", true}, {"--help", false}}, argc, argv);
  if (args.IsValid() && args.Has("--help")) return ShowHelp(kUsage);
  if (!args.Positional().empty()) args.Fail("unexpected word " + args.Positional()[0]);
  if (const std::string* pOut = args.Value("-o"); !pOut || pOut->empty() || *pOut == "-")
    args.Fail("-o OUT.env is needed (a file)");
  if (args.Has("--test") == args.Has("--from")) args.Fail("one of --test and --from is needed");
  if (!args.IsValid()) return UsageError("envelope", args.Error(), kUsage);

  SeamlessCo envelope(369, 0.5);
  if (args.Has("--test")) {
    SetTestPattern(envelope);
  } else if (const std::string* pFile = args.Value("--from"); !envelope.Import(pFile->c_str())) {
    Messages().ErrorBox("Can not import " + *pFile + " (no block file, or its values are flat or not finite)");
    return ecBadInput;
  }
  const std::string& sOut = *args.Value("-o");
  if (!envelope.Save(sOut.c_str())) {
    Messages().ErrorBox("Can not create " + sOut);
    return ecBadInput;
  }
  return ecOk;
}
