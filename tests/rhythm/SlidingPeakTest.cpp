/*
 * Compares SlidingPeaks, which fills a whole range of peaks in one call, with RecentPeak asked for
 * one sample at a time. IntegerCases builds named signals that both tests use, first as 16-bit
 * samples and then converted to doubles, where fractions, NaNs, infinities and signed zeros are
 * added. ExpectSameAsRecentPeak runs each signal over many subranges and compares bits, so an
 * equal but differently signed zero fails.
 */
#include "rhythm/SlidingPeak.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "rhythm/RecentPeak.h"

namespace {

// The bits of a peak: for doubles, a -0 or a NaN where RecentPeak gives +0 must fail too.
std::uint64_t Bits(int iPeak) { return static_cast<std::uint64_t>(static_cast<std::int64_t>(iPeak)); }
std::uint64_t Bits(double dPeak) { return std::bit_cast<std::uint64_t>(dPeak); }

// Every range [iFrom, iTo) of the signal that starts near the beginning, near a chunk seam or at the end,
// against RecentPeak sample by sample.
template <class T>
void ExpectSameAsRecentPeak(const std::vector<T>& s) {
  using Peak = decltype(RecentPeak(s.data(), 0));
  const int n = static_cast<int>(s.size());
  std::vector<int> starts;
  // Starts past the end are dropped, while a start equal to n stays and gives an empty range.
  // RecentPeak gets the absolute index below, so a range starting at 2048 must still take account
  // of the samples before it.
  for (int i : {0, 1, 2, 19, 20, 21, 40, 2047, 2048, 2049, 2068, 4096 + 7}) {
    if (i <= n) starts.push_back(i);
  }
  starts.push_back(n / 2);
  starts.push_back(n);
  for (int iFrom : starts) {
    for (int iTo : {iFrom, iFrom + 1, iFrom + 19, iFrom + 2048, iFrom + 2049, n}) {
      if (iTo > n || iTo < iFrom) continue;
      // Peaks are magnitudes and so not negative: a -1 left inside the range shows a skipped
      // sample. The extra element also gives an empty range something to check.
      std::vector<Peak> peaks(static_cast<std::size_t>(iTo - iFrom) + 1, Peak(-1));  // one beyond: must stay
      SlidingPeaks(s.data(), iFrom, iTo, peaks.data());
      for (int i = iFrom; i < iTo; ++i)
        ASSERT_EQ(Bits(peaks[static_cast<std::size_t>(i - iFrom)]), Bits(RecentPeak(s.data(), i)))
            << "sample " << i << " of range " << iFrom << ".." << iTo;
      ASSERT_EQ(peaks.back(), Peak(-1)) << "written beyond the range " << iFrom << ".." << iTo;
    }
  }
}

template <class T>
struct Case {
  std::string sName;
  std::vector<T> s;
};

template <class T, class Value>
void Add(std::vector<Case<T>>& cases, std::string sName, int n, Value fnValue) {
  std::vector<T> s(static_cast<std::size_t>(n));
  // Values are made in index order, one call per sample, so the random signals depend on the seed
  // and on the order of the cases.
  for (int i = 0; i < n; ++i) s[static_cast<std::size_t>(i)] = static_cast<T>(fnValue(i));
  cases.push_back({std::move(sName), std::move(s)});
}

// Signals that 16-bit samples can hold; the double form is checked on the same values too.
std::vector<Case<std::int16_t>> IntegerCases() {
  // The fixed seed is set anew on each call, so both tests get the same signals and a failure can
  // be repeated.
  std::mt19937 rng(17);
  auto uniform = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::vector<Case<std::int16_t>> cases;
  auto add = [&cases](std::string sName, int n, auto fnValue) { Add(cases, std::move(sName), n, fnValue); };
  add("full-range random", 6000, [&](int) { return uniform(-32768, 32767); });
  add("small values, many ties", 6000, [&](int) { return uniform(-2, 2); });
  // In a rising run the newest sample is the peak; in the falling run below it is the oldest one
  // still in the window, so the maximum is lost at each step.
  add("rising run", 5000, [](int i) { return i % 32768; });
  add("falling run", 5000, [](int i) { return 32767 - i % 32768; });
  // The last magnitude is 30000 - 5 * 4999 = 5, so the fall never reaches zero and turns upwards.
  add("falling magnitudes of alternating sign", 5000, [](int i) { return (i % 2 ? -1 : 1) * (30000 - 5 * i); });
  // The magnitude 32768 does not fit in 16 bits, so it has to be taken in a wider type to beat
  // 32767.
  add("-32768 counts as 32768", 4200, [](int i) { return i % 37 == 0 ? -32768 : 32767 - i % 23; });
  add("isolated peaks 21 apart (each leaves the window exactly)", 4200,
      [](int i) { return i % 21 == 5 ? 1000 + i : 3; });
  add("isolated peaks 20 apart", 4200, [](int i) { return i % 20 == 0 ? -(500 + i) : 0; });
  add("silence", 3000, [](int) { return 0; });
  add("shorter than the window", 7, [](int i) { return 100 - i; });
  add("empty", 0, [](int) { return 0; });
  return cases;
}

}  // namespace

TEST(SlidingPeak, SameValuesAsRecentPeak) {
  for (const Case<std::int16_t>& c : IntegerCases()) {
    SCOPED_TRACE(c.sName);
    ExpectSameAsRecentPeak(c.s);
  }
}

TEST(SlidingPeak, SameBitsAsRecentPeakForDoubles) {
  std::vector<Case<double>> cases;
  for (const Case<std::int16_t>& c : IntegerCases())
    cases.push_back({c.sName + " (as doubles)", std::vector<double>(c.s.begin(), c.s.end())});
  std::mt19937 rng(23);
  std::uniform_real_distribution<double> uniform(-32768.0, 32768.0);
  const double dNaN = std::numeric_limits<double>::quiet_NaN();
  const double dInf = std::numeric_limits<double>::infinity();
  auto add = [&cases](std::string sName, int n, auto fnValue) { Add(cases, std::move(sName), n, fnValue); };
  add("fractional full resolution", 6000, [&](int) { return uniform(rng); });
  add("ties of opposite sign", 4200, [](int i) { return i % 2 ? -1234.5 : 1234.5; });
  // The two magnitudes become equal if rounded to float, so the comparison must keep double
  // precision.
  add("magnitudes one ulp apart", 4200, [](int i) { return i % 3 ? 1000.0 : std::nextafter(1000.0, 2000.0); });
  add("-0 among zeros gives +0", 4200, [](int i) { return i % 5 ? 0.0 : -0.0; });
  // A comparison with NaN is false, so the order of the operands decides whether a NaN is passed
  // over or replaces the peak.
  add("NaN never wins", 4200, [&](int i) { return i % 7 == 0 ? dNaN : (i % 2 ? -0.25 * i : 0.0); });
  add("all NaN gives 0", 3000, [&](int) { return dNaN; });
  // Infinities lie 41 samples apart, so finite peaks must come back once one has left the window.
  add("infinities", 4200, [&](int i) { return i % 41 == 0 ? -dInf : i * 0.5; });
  add("beyond 16 bits", 4200, [](int i) { return (i % 2 ? -1.0 : 1.0) * (40000.25 + i % 97); });
  for (const Case<double>& c : cases) {
    SCOPED_TRACE(c.sName);
    ExpectSameAsRecentPeak(c.s);
  }
}
