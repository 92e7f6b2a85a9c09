// Preset files from arbitrary bytes: ReadPreset either takes the file, and then every setting is in range
// and the preset written from the settings reads back to the same settings and the same text, or refuses
// it with a reason that names the file and leaves the settings as they were.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/RhythmPreset.h"

namespace {

struct FuzzFile {
  explicit FuzzFile(const char* pszName) {
    const char* pszDir = std::getenv("TMPDIR");
    sPath = std::string(pszDir && *pszDir ? pszDir : "/tmp") + "/preset_fuzz-" + std::to_string(getpid()) + pszName;
  }
  ~FuzzFile() { std::remove(sPath.c_str()); }
  std::string sPath;
};

void Check(bool bCondition) {
  if (!bCondition) __builtin_trap();
}

bool WriteFile(const std::string& sFile, const void* pData, std::size_t nSize) {
  std::FILE* f = std::fopen(sFile.c_str(), "wb");
  if (!f) return false;
  const bool bWritten = std::fwrite(pData, 1, nSize, f) == nSize;
  return std::fclose(f) == 0 && bWritten;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  static const FuzzFile input("-in.json"), again("-again.json");
  if (!WriteFile(input.sPath, pData, nSize)) return 0;

  RhythmSettings settings;
  settings.input.iKind = 3;
  settings.iPasses = 7;
  std::string sError;
  const PresetReadResult eResult = ReadPreset(input.sPath, settings, sError);
  if (eResult != PresetReadResult::Ok) {
    Check(eResult == PresetReadResult::Invalid);
    Check(sError.rfind("preset " + input.sPath + ": ", 0) == 0);
    Check(settings.input.iKind == 3 && settings.iPasses == 7 && settings.envelope.empty() && !settings.seed);
    return 0;
  }
  Check(settings.input.fPeriod > 0 && std::isfinite(settings.input.fPeriod));
  Check(settings.input.iKind >= 0 && settings.input.iKind <= 5);
  Check(settings.iPasses >= 1 && settings.iPasses <= kMaxPasses);
  ChannelRequest channel;
  Check(ChannelRequestFromWord(settings.sChannel, channel));
  Check(settings.envelope.empty() || settings.envelope.size() == kEnvelopePoints + 1);

  const std::string sText = PresetText(settings);
  if (!WriteFile(again.sPath, sText.data(), sText.size())) return 0;
  RhythmSettings reread;
  Check(ReadPreset(again.sPath, reread, sError) == PresetReadResult::Ok);
  Check(PresetText(reread) == sText);
  return 0;
}
