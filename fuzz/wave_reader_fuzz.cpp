// The WAV reader on arbitrary bytes: written to a temporary file and loaded, with a channel choice that
// answers at random (drawn from the input, so that every run can be replayed). Any crash, sanitizer
// report, leak or hang is a finding.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzInputFile.h"
#include "platform/TChannelChoice.h"
#include "platform/TMessages.h"
#include "signal/WaveFile.h"
#include "signal/WaveSignal.h"

namespace {

class QuietMessages : public TMessages {
 public:
  void ShowMessage(const std::string&) override {}
  void ErrorBox(const std::string&) override {}
  void FileErrorBox(const std::string&, const std::string&, const std::string&) override {}
};

class RandomChoice : public TChannelChoice {
 public:
  void Execute(const std::string&, int* pChannel) override {
    m_nState = m_nState * 1103515245u + 12345u;
    *pChannel = static_cast<int>((m_nState >> 16) & 1);
  }
  std::uint32_t m_nState = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  static QuietMessages s_Messages;
  static RandomChoice s_Choice;
  SetMessages(&s_Messages);
  SetChannelChoice(&s_Choice);

  const char* pszFile = WriteFuzzInput("wave_reader_fuzz", pData, nSize);

  s_Choice.m_nState = 0;
  for (std::size_t i = 0; i < nSize; ++i) s_Choice.m_nState = s_Choice.m_nState * 31u + pData[i];
  iChannelToUse = static_cast<int>(s_Choice.m_nState % 3);  // also a stale value from an earlier load

  WaveSignal signal(nullptr);
  if (signal.Load(pszFile)) {
    // What was loaded must be readable in full and consistent with the file.
    const int n = signal.GetLength();
    if (n < 0 || static_cast<std::size_t>(n) > nSize) std::abort();
    volatile int iSum = 0;
    for (int i = 0; i < n; ++i) iSum = iSum + *signal.GetData(i);
    if (signal.GetSampleRate() <= 0) std::abort();
  }
  return 0;
}
