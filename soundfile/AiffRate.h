#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// An AIFF file's rate as its header gives it, an 80-bit float: libsndfile hands on a whole number made
// from it, 1 for anything below 1 (0 and the tiniest included) and 0x4000000 for anything far too large
// (NaN and infinity included), so that its own value is the one to judge.
namespace AiffRate {

// True when the open file iFd is an AIFF (or AIFF-C) whose COMM chunk was found: dRate gets its rate,
// NaN or infinite as written.
bool Read(int iFd, double& dRate);
// The same from a file's first bytes (a stream's head).
bool Read(const std::vector<char>& bytes, double& dRate);
// The same through fnReadAt(iAt, p, n): n bytes from iAt into p, false when it cannot.
bool Read(const std::function<bool(std::int64_t iAt, unsigned char* p, std::size_t n)>& fnReadAt, double& dRate);

}  // namespace AiffRate
