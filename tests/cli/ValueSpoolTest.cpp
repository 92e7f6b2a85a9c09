#include "cli/ValueSpool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

// Values written in pieces across the buffer's size and read back by position from two threads at once,
// each at its own place, leave the reading in order where it stood; a read past the end fails.
TEST(ValueSpool, ReadsPartsAtTheirPlacesBesideTheReadingInOrder) {
  ValueSpool spool;
  std::string sFolder;
  ASSERT_TRUE(spool.Open(sFolder));
  constexpr std::size_t kValues = (1u << 18) + 12345;  // beyond the spool's buffer of 2^18
  std::vector<float> values(kValues);
  for (std::size_t i = 0; i < kValues; ++i) values[i] = static_cast<float>(i) * 0.5f - 1000.0f;
  for (std::size_t i = 0; i < kValues;) {
    const std::size_t n = std::min<std::size_t>(kValues - i, 70001);
    ASSERT_TRUE(spool.Append(values.data() + i, n));
    i += n;
  }
  ASSERT_TRUE(spool.Rewind());
  std::vector<float> first(100);
  ASSERT_TRUE(spool.Read(first.data(), first.size()));

  std::vector<float> a(150000), b(kValues - 150000);
  bool bA = false, bB = false;
  std::thread other([&] { bB = static_cast<bool>(spool.ReadAt(150000, b.data(), b.size())); });
  bA = static_cast<bool>(spool.ReadAt(0, a.data(), a.size()));
  other.join();
  ASSERT_TRUE(bA);
  ASSERT_TRUE(bB);
  EXPECT_TRUE(std::equal(a.begin(), a.end(), values.begin()));
  EXPECT_TRUE(std::equal(b.begin(), b.end(), values.begin() + 150000));

  std::vector<float> next(10);
  ASSERT_TRUE(spool.Read(next.data(), next.size()));
  EXPECT_TRUE(std::equal(next.begin(), next.end(), values.begin() + 100));
  std::vector<float> past(2);
  EXPECT_FALSE(spool.ReadAt(kValues - 1, past.data(), past.size()));
}

// Over one file and over several, values appended in pieces that start and end inside stripes, with
// stretches put from several threads at once between them (each starting where the appending stood):
// read back in order and by position they are the values in the order given; a read past them fails.
TEST(ValueSpool, StripesOverSeveralFilesKeepTheOrderOfAppendsAndPuts) {
  constexpr std::size_t kStripe = ValueSpool::kStripeValues;
  const std::size_t kTotal = 9 * kStripe + 777;
  std::vector<float> values(kTotal);
  for (std::size_t i = 0; i < kTotal; ++i) values[i] = static_cast<float>(i % 100003) - 50000.0f + 0.25f;
  for (const int nFiles : {1, 3, 4}) {
    SCOPED_TRACE(testing::Message() << nFiles << " files");
    ValueSpool spool;
    std::string sFolder;
    ASSERT_TRUE(spool.Open(sFolder, nFiles));
    std::size_t i = 0;
    const auto append = [&](std::size_t n) {
      ASSERT_TRUE(spool.Append(values.data() + i, n));
      i += n;
    };
    // Four threads put a stretch of n values, each its quarter.
    const auto putInParts = [&](std::size_t n) {
      std::uint64_t iFirst = 0;
      ASSERT_TRUE(spool.Reserve(iFirst));
      ASSERT_EQ(iFirst, i);
      bool bOk[4] = {};
      std::vector<std::thread> threads;
      for (int k = 0; k < 4; ++k)
        threads.emplace_back([&, k] {
          const std::size_t a = n * k / 4, b = n * (k + 1) / 4;
          bOk[k] = static_cast<bool>(spool.PutAt(iFirst + a, values.data() + i + a, b - a));
        });
      for (std::thread& t : threads) t.join();
      for (const bool b : bOk) ASSERT_TRUE(b);
      spool.Commit(n);
      i += n;
    };
    append(1000);
    putInParts(2 * kStripe + 5);  // from inside a stripe to inside another
    append(kStripe - 3);
    append(2 * kStripe);
    putInParts(3 * kStripe);
    append(kTotal - i);
    ASSERT_EQ(i, kTotal);
    ASSERT_TRUE(spool.Rewind());

    std::vector<float> inOrder(kTotal);
    for (std::size_t at = 0; at < kTotal;) {
      const std::size_t n = std::min<std::size_t>(kTotal - at, 123457);
      ASSERT_TRUE(spool.Read(inOrder.data() + at, n));
      at += n;
    }
    EXPECT_TRUE(inOrder == values);
    std::vector<float> after(1);
    EXPECT_FALSE(spool.Read(after.data(), 1));

    std::vector<float> byPlace(kStripe + 2);
    ASSERT_TRUE(spool.ReadAt(3 * kStripe - 1, byPlace.data(), byPlace.size()));
    EXPECT_TRUE(std::equal(byPlace.begin(), byPlace.end(), values.begin() + 3 * kStripe - 1));
    EXPECT_FALSE(spool.ReadAt(kTotal - 1, byPlace.data(), 2));
  }
}
