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

// A grid moved back by part of a period and then given new periods: every start stays within half the
// deviation of its place, the places counted from the change in whole new periods, and the draws per
// period stay one.
TEST(PeriodTiming, GridMovedAndRetimedKeepsItsPlaces) {
  const double P = 0.5, dDev = 0.2, dBack = 0.3, P2 = 0.375;
  RandomSource::Seed(9);
  PeriodClock grid(PeriodTiming::Grid, P, dDev);
  double dT0 = 0, dPcur = grid.First();
  grid.Shift(-dBack);
  dT0 -= dBack;
  EXPECT_NEAR(dT0 + dPcur, P - dBack, dDev / 2 * P);
  double dWorst = 0;
  for (int k = 1; k <= 40; ++k) {
    if (k == 10) grid.SetPeriod(P2);  // period 9 still ends where it was drawn; 10 on follow P2
    grid.Next(dT0, dPcur);
    const double dPlace = k <= 10 ? k * P - dBack : 10 * P - dBack + (k - 10) * P2;
    const double dNominal = k <= 10 ? P : P2;
    dWorst = std::fmax(dWorst, std::fabs(dT0 - dPlace) / dNominal);
    EXPECT_NEAR(dPcur, k < 10 ? P : P2, dDev * P) << k;
  }
  EXPECT_LE(dWorst, dDev / 2);
  EXPECT_EQ(grid.Period(), P2);
  const int iAfter = RandomSource::Draw();
  RandomSource::Seed(9);
  for (int i = 0; i < 41; ++i) RandomSource::Draw();
  EXPECT_EQ(RandomSource::Draw(), iAfter);
}
