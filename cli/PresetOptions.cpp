/*
 * Reads a preset into the settings and checks that the preset to be written replaces no other file
 * of the run. Bad content and name clashes are left in args for the caller to tell, while an
 * unreadable file is told here at once.
 */
#include "cli/PresetOptions.h"

#include <string>

#include "cli/CliArguments.h"
#include "cli/RhythmPreset.h"
#include "cli/SameFile.h"
#include "cli/ShownText.h"
#include "platform/TMessages.h"

bool ReadPresetOption(CliArguments& args, RhythmSettings& settings) {
  const std::string* pFile = args.Value("--preset");
  // When args already holds an error the file is not opened; true then only lets the caller go on
  // to tell that error.
  if (!pFile || !args.IsValid()) return true;
  std::string sError;
  switch (ReadPreset(*pFile, settings, sError)) {
    case PresetReadResult::Ok:
      return true;
    case PresetReadResult::Invalid:
      args.Fail(sError);
      return true;
    case PresetReadResult::CannotRead:
      break;
  }
  Messages().FileErrorBox("Can not load ", *pFile, sError);
  return false;
}

void CheckWritePresetOption(CliArguments& args) {
  const std::string* pFile = args.Value("--write-preset");
  if (!pFile) return;
  if (pFile->empty() || *pFile == "-") {
    args.Fail("--write-preset needs a file name");
    return;
  }
  std::vector<std::string> others = args.Positional();
  for (const char* pszOption : {"-o", "--save-envelope"})
    if (const std::string* pOther = args.Value(pszOption)) others.push_back(*pOther);
  // A dash names no file on disk, so it is left out of the comparison.
  for (const std::string& sOther : others)
    if (sOther != "-" && IsSameFile(*pFile, sOther)) args.Fail("--write-preset would replace " + ShownName(sOther));
}

