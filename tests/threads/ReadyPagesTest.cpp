#include "threads/ReadyPages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "threads/ThreadStart.h"

// Zeros on made-ready pages, large enough for several threads and too small for any, over a vector that
// held other values, whatever threads start.
TEST(ReadyPages, ZerosWhateverThreadsStart) {
  for (const int nStarts : {-1, 0, 1})
    for (const std::size_t n : {std::size_t{5}, std::size_t{20} << 20}) {
      SCOPED_TRACE(testing::Message() << nStarts << " starts, " << n << " values");
      std::unique_ptr<ThreadStartLimit> pLimit = nStarts < 0 ? nullptr : std::make_unique<ThreadStartLimit>(nStarts);
      std::vector<double> v(1000, 7.0);
      ZerosOnReadyPages(v, n, 8);
      ASSERT_EQ(v.size(), n);
      EXPECT_TRUE(std::all_of(v.begin(), v.end(), [](double x) { return x == 0.0; }));
    }
}
