#include "rhythm/RhythmKinds.h"

#include <gtest/gtest.h>

#include <string>

// Each kind's name reads back as that kind; names in any letter case and the indices are taken, anything
// near them is not.
TEST(RhythmKinds, NamesAndIndicesReadAsTheirKind) {
  for (int iKind = 0; iKind < kRhythmKindCount; ++iKind) {
    EXPECT_EQ(RhythmKindFromName(RhythmKindName(iKind)), iKind) << RhythmKindName(iKind);
    EXPECT_EQ(RhythmKindFromName(std::to_string(iKind)), iKind);
  }
  struct Case {
    const char* pszWord;
    int iKind;
  };
  const Case cases[] = {
      {"amp+det", rkAmpDet}, {"AMP+FREQ", rkAmpFreq}, {"dIsToRtIoN", rkDistortion}, {"Amp", -1},
      {"Amp+Detx", -1},      {"Amp+De", -1},          {"6", -1},                   {"00", -1},
      {"-1", -1},            {"", -1},                {" Amplitude", -1},          {"Amp Det", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(RhythmKindFromName(c.pszWord), c.iKind) << '"' << c.pszWord << '"';
}
