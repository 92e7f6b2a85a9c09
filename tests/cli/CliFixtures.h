#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "block/Block.h"
#include "platform/ParseFloatText.h"
#include "rhythm/RhythmCommand.h"
#include "rhythm/SeamlessCo.h"
#include "rhythm/TestPattern.h"
#include "signal/WaveSignal.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/TempFolder.h"

// Files the tests make, and the in-process command as the window calls it, to compare with the program.
namespace clitest {

// A mono 16-bit sound of n samples at 44100 Hz, written by the core's writer: a sine with a rough edge,
// so that every kind has zero crossings and something to modulate.
inline std::string WriteSource(const TempFolder& folder, const std::string& sName, int n) {
  WaveSignal signal(nullptr);
  signal.SetLength(n);
  signal.SetMonoFormat(44100);
  for (int i = 0; i < n; ++i)
    *signal.GetData(i) =
        static_cast<std::int16_t>(std::lround(9000 * std::sin(i * 0.031)) + (i * 7919) % 2001 - 1000);
  const std::string sPath = folder / sName;
  EXPECT_TRUE(signal.Save(sPath.c_str()));
  return sPath;
}

inline std::string Text(const std::string& sFile) {
  const std::vector<std::uint8_t> bytes = ReadBytes(sFile);
  return std::string(bytes.begin(), bytes.end());
}

// The window's text fields of the Rhythm command and its Model dialog, as typed.
struct Fields {
  std::string sPeriod = "1", sMaxDelay = "100", sTimeDev = "10", sMagnDev = "10";
  std::string sModFreq = "100", sModBand = "40";
  int iKind = 2;
};

// The same fields as tamborel-cli options; the kind is given by sKindWord.
inline std::vector<std::string> Options(const Fields& f, const std::string& sKindWord) {
  return {"--period",  f.sPeriod,  "--max-delay", f.sMaxDelay, "--time-dev", f.sTimeDev, "--magn-dev",
          f.sMagnDev,  "--mod-freq", f.sModFreq,  "--mod-band",  f.sModBand, "--kind",     sKindWord};
}

inline float FieldValue(const std::string& sText) {
  float f = 0;
  EXPECT_TRUE(ParseWholeNumber(sText, f)) << sText;
  return f;
}

// The Rhythm command run in-process, iPasses times, on the sound of sSource with the given envelope,
// the fields read into single precision as the window reads them; the result and the envelope are
// written to sOut and sEnvelopeOut.
inline void WindowRhythm(const std::string& sSource, const Fields& f, SeamlessCo& envelope, int iPasses,
                         const std::string& sOut, const std::string& sEnvelopeOut) {
  RecordingMessages messages;
  WaveSignal signal(nullptr);
  ASSERT_TRUE(signal.Load(sSource.c_str()));
  RhythmCommandInput input;
  input.fPeriod = FieldValue(f.sPeriod);
  input.fMaxDelayMs = FieldValue(f.sMaxDelay);
  input.fTimeDevPct = FieldValue(f.sTimeDev);
  input.fMagnDevPct = FieldValue(f.sMagnDev);
  input.iKind = f.iKind;
  double dModFreq = FieldValue(f.sModFreq), dModBand = FieldValue(f.sModBand);
  const AskModulator ok = [](double&, double&) { return true; };
  for (int k = 0; k < iPasses; ++k)
    ASSERT_EQ(RhythmCommand::Run(&signal, input, envelope, dModFreq, dModBand, ok, nullptr,
                                 GeneratorSeeding::ContinueSequence),
              RhythmOutcome::Done);
  ASSERT_TRUE(signal.Save(sOut.c_str()));
  ASSERT_TRUE(envelope.Save(sEnvelopeOut.c_str()));
  EXPECT_TRUE(messages.m_Entries.empty());
}

}  // namespace clitest
