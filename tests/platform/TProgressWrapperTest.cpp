/*
 * Drives the progress wrapper against a recording bar and compares the bar's steps with the units
 * reported. The wrapper sets up the bar when constructed, advances it as units come in, and has
 * returned it to zero once it is destroyed. A second test feeds two wrappers the same units,
 * singly and in batches, and compares their bars after each batch.
 */
#include "platform/TProgressWrapper.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/RecordingProgressBar.h"

struct ProgressCase {
  int iTotal;
  int iMax;        // bar Max set by the wrapper
  int iFirstGap;   // calls between the first and the second bar step
};

// GoogleTest finds this by argument-dependent lookup and prints it for a failing parameter instead
// of raw bytes.
void PrintTo(const ProgressCase& c, std::ostream* os) { *os << "total " << c.iTotal; }

class ProgressTotals : public testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressTotals, BarReachesMaxAfterTotalStepsAndReturnsToZero) {
  const ProgressCase c = GetParam();
  RecordingProgressBar bar;
  // Starting away from 0 makes the check for position 0 below prove a reset.
  bar.m_iPosition = 37;
  {
    TProgressWrapper wrapper(&bar, c.iTotal);
    EXPECT_EQ(bar.Max(), c.iMax);
    EXPECT_EQ(bar.Position(), 0);
    EXPECT_TRUE(bar.m_bShown);
    EXPECT_GE(bar.m_iRepaints, 1);
    int iSecondStepAt = -1;
    for (int i = 1; i <= c.iTotal; ++i) {
      wrapper.Step();
      if (bar.m_iSteps == 2 && iSecondStepAt < 0) iSecondStepAt = i;
    }
    EXPECT_EQ(bar.m_iSteps, c.iMax);
    EXPECT_EQ(bar.Position(), c.iMax);
    if (c.iMax >= 2) {
      // The first step counts as call 1: for a total of 250 the second comes at call 3, a gap of
      // 2.
      EXPECT_EQ(iSecondStepAt - 1, c.iFirstGap);
    }
  }
  EXPECT_EQ(bar.Position(), 0);
}

INSTANTIATE_TEST_SUITE_P(Totals, ProgressTotals,
                         testing::Values(ProgressCase{0, 0, 0}, ProgressCase{50, 50, 1},
                                         ProgressCase{199, 199, 1}, ProgressCase{250, 125, 2},
                                         ProgressCase{441000, 100, 4410}));

TEST(ProgressWrapper, NullBarIsAllowed) {
  TProgressWrapper wrapper(nullptr, 1000);
  for (int i = 0; i < 1000; ++i) wrapper.Step();
}

// Units taken in batches of any size step the bar exactly where single steps would.
TEST(ProgressWrapper, BatchesStepLikeSingleUnits) {
  for (int iTotal : {0, 7, 250, 441000}) {
    for (int iBatch : {1, 2, 3, 2048, 1000000}) {
      SCOPED_TRACE(testing::Message() << "total " << iTotal << ", batch " << iBatch);
      RecordingProgressBar single, batched;
      TProgressWrapper a(&single, iTotal), b(&batched, iTotal);
      for (int iDone = 0; iDone < iTotal; iDone += iBatch) {
        // The last batch is cut to what remains: 250 in batches of 3 ends with a single unit.
        const int n = std::min(iBatch, iTotal - iDone);
        for (int i = 0; i < n; ++i) a.Step();
        b.Step(n);
        ASSERT_EQ(batched.m_iSteps, single.m_iSteps) << "after " << iDone + n << " units";
      }
      EXPECT_EQ(batched.Position(), batched.Max());
    }
  }
}
