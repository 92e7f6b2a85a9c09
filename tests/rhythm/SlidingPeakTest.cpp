#include "rhythm/SlidingPeak.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "rhythm/RecentPeak.h"

namespace {

// Every range [iFrom, iTo) of the signal that starts near the beginning, near a chunk seam or at the end,
// against RecentPeak sample by sample.
void ExpectSameAsRecentPeak(const std::vector<std::int16_t>& s) {
  const int n = static_cast<int>(s.size());
  std::vector<int> starts;
  for (int i : {0, 1, 2, 19, 20, 21, 40, 2047, 2048, 2049, 2068, 4096 + 7}) {
    if (i <= n) starts.push_back(i);
  }
  starts.push_back(n / 2);
  starts.push_back(n);
  for (int iFrom : starts) {
    for (int iTo : {iFrom, iFrom + 1, iFrom + 19, iFrom + 2048, iFrom + 2049, n}) {
      if (iTo > n || iTo < iFrom) continue;
      std::vector<int> peaks(static_cast<std::size_t>(iTo - iFrom) + 1, -1);  // one beyond: must stay
      SlidingPeaks(s.data(), iFrom, iTo, peaks.data());
      for (int i = iFrom; i < iTo; ++i)
        ASSERT_EQ(peaks[static_cast<std::size_t>(i - iFrom)], RecentPeak(s.data(), i))
            << "sample " << i << " of range " << iFrom << ".." << iTo;
      ASSERT_EQ(peaks.back(), -1) << "written beyond the range " << iFrom << ".." << iTo;
    }
  }
}

}  // namespace

TEST(SlidingPeak, SameValuesAsRecentPeak) {
  std::mt19937 rng(17);
  auto uniform = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  struct Case {
    std::string sName;
    std::vector<std::int16_t> s;
  };
  std::vector<Case> cases;
  auto add = [&cases](std::string sName, int n, auto fnValue) {
    std::vector<std::int16_t> s(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) s[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(fnValue(i));
    cases.push_back({std::move(sName), std::move(s)});
  };
  add("full-range random", 6000, [&](int) { return uniform(-32768, 32767); });
  add("small values, many ties", 6000, [&](int) { return uniform(-2, 2); });
  add("rising run", 5000, [](int i) { return i % 32768; });
  add("falling run", 5000, [](int i) { return 32767 - i % 32768; });
  add("falling magnitudes of alternating sign", 5000, [](int i) { return (i % 2 ? -1 : 1) * (30000 - 5 * i); });
  add("-32768 counts as 32768", 4200, [](int i) { return i % 37 == 0 ? -32768 : 32767 - i % 23; });
  add("isolated peaks 21 apart (each leaves the window exactly)", 4200,
      [](int i) { return i % 21 == 5 ? 1000 + i : 3; });
  add("isolated peaks 20 apart", 4200, [](int i) { return i % 20 == 0 ? -(500 + i) : 0; });
  add("silence", 3000, [](int) { return 0; });
  add("shorter than the window", 7, [](int i) { return 100 - i; });
  add("empty", 0, [](int) { return 0; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sName);
    ExpectSameAsRecentPeak(c.s);
  }
}
