/*
 * Lets callers treat "-" much like a path. WithSoundFile hands a real path straight to its
 * callback; for "-" it fills a spool from standard input and hands over the spool's path, with an
 * alias set on the messages around each callback. LoadSound is built on it, and SaveSound covers
 * the other direction, writing the signal to std::cout.
 */
#include "cli/SoundFiles.h"

#include <cerrno>
#include <cstdint>
#include <iostream>

#include "cli/StandardStreams.h"
#include "cli/StdinSpool.h"
#include "cli/TConsoleMessages.h"
#include "signal/WaveSignal.h"

namespace {

constexpr const char* kStdinName = "standard input";
constexpr const char* kStdoutName = "standard output";

}  // namespace

bool WithSoundFile(const std::string& sIn, TConsoleMessages& messages,
                   const std::function<bool(const char* pszPath)>& fnUse,
                   const std::function<bool(StdinSpool& spool)>& fnFromHead) {
  if (sIn != "-") return fnUse(sIn.c_str());
  constexpr std::int64_t kHeadBytes = 1 << 16;  // far more than any header the WAV reader finds by search
  StdinSpool spool;
  FileOutcome spooled =
      WasStandardInputClosed() ? FileOutcome::FromErrno(EBADF) : spool.Fill(fnFromHead ? kHeadBytes : INT64_MAX);
  // An input that fits in the head is already whole, so fnFromHead is passed over and fnUse gets
  // the spool.
  if (spooled && fnFromHead && !spool.Whole()) {
    messages.SetAlias(spool.Path(), kStdinName);
    const bool bDone = fnFromHead(spool);
    // Cleared after each use, because the spool whose path it names lives no longer than this
    // call.
    messages.SetAlias("", "");
    if (bDone) return true;
    // This outcome replaces the head's, so the one check below covers both fills.
    spooled = spool.Fill();
  }
  if (!spooled) {
    Messages().FileErrorBox("Can not load ", kStdinName, spooled.sCause);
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

bool StandardOutputIsOpen() {
  if (!WasStandardOutputClosed()) return true;
  ReportCannotCreateStandardOutput(FileOutcome::FromErrno(EBADF));
  return false;
}

void ReportCannotCreateStandardOutput(const FileOutcome& failure) {
  Messages().FileErrorBox("Can not create ", kStdoutName, failure.sCause);
}

bool SaveSound(const std::string& sOut, WaveSignal& signal) {
  if (sOut != "-") return signal.Save(sOut.c_str());
  if (!StandardOutputIsOpen()) return false;
  // Cleared so that a value left by some earlier call is not reported as this write's cause.
  errno = 0;
  if (signal.WriteTo(std::cout)) return true;
  ReportCannotCreateStandardOutput(FileOutcome::FromErrno(errno));  // the failed write's, left in place
  return false;
}
