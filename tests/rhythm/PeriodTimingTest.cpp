#include "rhythm/PeriodTiming.h"

#include <gtest/gtest.h>

#include <cmath>

#include "source/RandomSource.h"

namespace {

struct Walk {
  double dWorstOff = 0;  // the largest distance of a start from its grid place, in periods
  int iNextDraw = 0;     // the random source's draw after the walk
};

Walk WalkPeriods(PeriodTiming eTiming, double P, double dDev, int nPeriods) {
  RandomSource::Seed(5);
  PeriodClock clock(eTiming, P, dDev);
  double dT0 = 0, dPcur = clock.First();
  Walk walk;
  for (int k = 1; k <= nPeriods; ++k) {
    clock.Next(dT0, dPcur);
    walk.dWorstOff = std::fmax(walk.dWorstOff, std::fabs(dT0 - k * P) / P);
  }
  walk.iNextDraw = RandomSource::Draw();
  return walk;
}

}  // namespace

// Drift is the pass's original law, step for step; Grid keeps every start within half the deviation of its
// place however long the sound, with the same draws per period, so a seed means the same under both.
TEST(PeriodTiming, DriftKeepsItsStepsAndGridStaysOnItsPlaces) {
  const double P = 0.625, dDev = 0.1;
  RandomSource::Seed(5);
  double dT0 = 0, dPcur = Deviate(dDev, P);
  PeriodClock drift(PeriodTiming::Drift, P, dDev);
  RandomSource::Seed(5);
  double dClockT0 = 0, dClockPcur = drift.First();
  EXPECT_EQ(dClockPcur, dPcur);
  const double dPcurFirst = dPcur;
  for (int k = 0; k < 1000; ++k) {
    RandomSource::Seed(100 + k);  // both sides draw from the same state
    dT0 = dT0 + dPcur;
    dPcur = Deviate(dDev, P);
    RandomSource::Seed(100 + k);
    drift.Next(dClockT0, dClockPcur);
    ASSERT_EQ(dClockT0, dT0) << k;
    ASSERT_EQ(dClockPcur, dPcur) << k;
  }

  RandomSource::Seed(5);
  PeriodClock grid(PeriodTiming::Grid, P, dDev);
  EXPECT_EQ(grid.First(), dPcurFirst);  // the first period is the same under both laws

  const Walk onGrid = WalkPeriods(PeriodTiming::Grid, P, dDev, 100000);
  const Walk drifting = WalkPeriods(PeriodTiming::Drift, P, dDev, 100000);
  EXPECT_LE(onGrid.dWorstOff, dDev / 2);
  EXPECT_GT(drifting.dWorstOff, 1.0);  // the random walk's spread after 100000 periods is about 9 periods
  EXPECT_EQ(onGrid.iNextDraw, drifting.iNextDraw);
}
