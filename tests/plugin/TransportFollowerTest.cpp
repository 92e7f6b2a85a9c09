// When the synced stream starts over, from the transport a block sees.
#include <gtest/gtest.h>

#include <vector>

#include "plugin/TransportFollower.h"

namespace {

// 4/4 at 120: a block of 240 frames at 48 kHz moves 0.01 beats.
HostTime Playing(long long nBar, double dBarBeats) {
  HostTime t;
  t.bPlaying = true;
  t.bBars = true;
  t.nBar = nBar;
  t.dBarBeats = dBarBeats;
  return t;
}

// From a transport start at bar 3, beat 3.98 (both from 0), blocks of 0.01 beats; only the last position
// of each case may start the stream over.
TEST(TransportFollower, StartsOverOnlyWhenThePositionJumps) {
  const struct {
    const char* pszCase;
    std::vector<HostTime> next;
    bool bStart;
  } cases[] = {
      {"the bar line crossed", {Playing(3, 3.99), Playing(4, 0.0)}, false},
      {"the bar counted a block early", {Playing(4, 3.99), Playing(4, 0.0), Playing(4, 0.01)}, false},
      {"inside the bar, ahead", {Playing(3, 3.99), Playing(4, 1.5)}, true},
      {"a loop of whole bars", {Playing(3, 3.99), Playing(1, 0.0)}, true},
      {"two bars ahead", {Playing(3, 3.99), Playing(6, 0.0)}, true},
      {"stopped", {Playing(3, 3.99), HostTime{}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszCase);
    TransportFollower follower;
    EXPECT_TRUE(follower.Follow(Playing(3, 3.98), 240, 48000, false));
    for (std::size_t i = 0; i < c.next.size(); ++i)
      EXPECT_EQ(follower.Follow(c.next[i], 240, 48000, false), i + 1 == c.next.size() && c.bStart) << i;
  }
  TransportFollower follower;
  HostTime stopped;
  EXPECT_FALSE(follower.Follow(stopped, 240, 48000, false));
  EXPECT_TRUE(follower.Follow(Playing(0, 0), 240, 48000, false));
  EXPECT_FALSE(follower.Follow(Playing(0, 0.01), 240, 48000, false));
  EXPECT_TRUE(follower.Follow(Playing(0, 0.02), 240, 48000, true));  // a new engine while playing
}

}  // namespace
