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
