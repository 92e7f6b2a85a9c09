#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Every channel brought from rate iFrom to rate iTo by libsoxr at its very high quality (a linear-phase
// filter, passband flat to 91 % of the lower Nyquist frequency), each channel by one libsoxr thread so that
// the result is the same on every machine: round(n × iTo / iFrom) frames from n. Up to nThreads channels
// side by side (a channel whose thread does not start is done on the calling thread). False with the first
// failing channel's reason from libsoxr; the channels are then left as they were.
bool ResampleChannels(std::vector<std::vector<float>>& channels, int iFrom, int iTo, int nThreads,
                      std::string& sReason);
bool ResampleChannels(std::vector<std::vector<double>>& channels, int iFrom, int iTo, int nThreads,
                      std::string& sReason);

// The frames n frames at iFrom become at iTo.
std::int64_t ResampledFrames(std::int64_t nFrames, int iFrom, int iTo);
