#include "cli/SoundFiles.h"

#include <cerrno>
#include <iostream>

#include "cli/StdinSpool.h"
#include "cli/TConsoleMessages.h"
#include "platform/FileFailure.h"
#include "signal/WaveSignal.h"

namespace {

constexpr const char* kStdinName = "standard input";

}  // namespace

bool WithSoundFile(const std::string& sIn, TConsoleMessages& messages,
                   const std::function<bool(const char* pszPath)>& fnUse) {
  if (sIn != "-") return fnUse(sIn.c_str());
  StdinSpool spool;
  if (!spool.Fill()) {
    Messages().ErrorBox(std::string("Can not load ") + kStdinName);
    return false;
  }
  messages.SetAlias(spool.Path(), kStdinName);
  const bool bOk = fnUse(spool.Path().c_str());
  messages.SetAlias("", "");
  return bOk;
}

bool LoadSound(const std::string& sIn, TConsoleMessages& messages, WaveSignal& signal) {
  return WithSoundFile(sIn, messages, [&signal](const char* pszPath) { return signal.Load(pszPath); });
}

bool SaveSound(const std::string& sOut, WaveSignal& signal) {
  if (sOut != "-") return signal.Save(sOut.c_str());
  errno = 0;
  if (signal.WriteTo(std::cout)) return true;
  ClearFileFailure();
  NoteFileFailure(errno);  // the failed write's, which the stream leaves in place
  Messages().ErrorBox("Can not create standard output");
  return false;
}
