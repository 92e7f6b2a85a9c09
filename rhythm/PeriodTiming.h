#pragma once

#include <cstdint>

#include "rhythm/Deviate.h"

// How the periods of a pass follow each other. Both draw one deviation per period, so a seed keeps its
// meaning under either law.
enum class PeriodTiming {
  Drift,  // each period's length deviates: the starts wander off k x P as a random walk
  Grid,   // each period's start deviates around k x P: the rhythm humanises but never leaves the grid
};

// The start and length of the pass's periods under a timing law. The first period starts at 0 and has
// the same length under both laws; under Grid, period k (from 0) ends at k x P + Deviate(dev, P).
class PeriodClock {
 public:
  PeriodClock() = default;
  PeriodClock(PeriodTiming eTiming, double dPeriod, double dTimeDev)
      : m_eTiming(eTiming), m_dPeriod(dPeriod), m_dTimeDev(dTimeDev) {}

  // The first period's length; one draw.
  double First() {
    m_dNextStart = Deviate(m_dTimeDev, m_dPeriod);
    m_nEnded = 0;
    return m_dNextStart;
  }

  // From the period that started at dT0 and lasted dPcur to the next one; one draw.
  void Next(double& dT0, double& dPcur) {
    if (m_eTiming == PeriodTiming::Drift) {
      dT0 = dT0 + dPcur;
      dPcur = Deviate(m_dTimeDev, m_dPeriod);
      return;
    }
    // Each start from its own grid place, so that rounding never accumulates from period to period.
    dT0 = m_dNextStart;
    ++m_nEnded;
    if (m_bMoved)
      m_dNextStart = m_dOrigin + static_cast<double>(m_nEnded - m_nOrigin) * m_dPeriod + Deviate(m_dTimeDev, m_dPeriod);
    else
      m_dNextStart = static_cast<double>(m_nEnded) * m_dPeriod + Deviate(m_dTimeDev, m_dPeriod);
    dPcur = m_dNextStart - dT0;
  }

  // Moves the whole grid by dBy seconds (after First, before any Next): a stream whose first period
  // began before its first sample. The caller moves its period start dT0 by as much.
  void Shift(double dBy) {
    m_dOrigin += dBy;
    m_dNextStart += dBy;
    m_bMoved = true;
  }

  // A new nominal period from the next grid place on; the current period keeps the end it has drawn.
  // Under Grid the places after it are that place plus whole new periods: a change of tempo.
  void SetPeriod(double dPeriod) {
    if (dPeriod == m_dPeriod) return;
    m_dOrigin = m_dOrigin + static_cast<double>(m_nEnded + 1 - m_nOrigin) * m_dPeriod;
    m_nOrigin = m_nEnded + 1;
    m_dPeriod = dPeriod;
    m_bMoved = true;
  }
  double Period() const { return m_dPeriod; }

 private:
  PeriodTiming m_eTiming = PeriodTiming::Drift;
  double m_dPeriod = 1;
  double m_dTimeDev = 0;
  double m_dNextStart = 0;    // where the current period ends (Grid)
  std::int64_t m_nEnded = 0;  // periods ended so far
  // The grid after Shift or SetPeriod: period m_nOrigin starts at m_dOrigin nominally.
  double m_dOrigin = 0;
  std::int64_t m_nOrigin = 0;
  bool m_bMoved = false;
};
