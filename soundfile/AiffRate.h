#pragma once

// An AIFF file's rate as its header gives it, an 80-bit float: libsndfile hands on a whole number made
// from it, 1 for anything below 1 (0 and the tiniest included) and 0x4000000 for anything far too large
// (NaN and infinity included), so that its own value is the one to judge.
namespace AiffRate {

// True when the open file iFd is an AIFF (or AIFF-C) whose COMM chunk was found: dRate gets its rate,
// NaN or infinite as written.
bool Read(int iFd, double& dRate);

}  // namespace AiffRate
