#include "cli/Resample.h"

#include <soxr.h>

#include <cmath>
#include <type_traits>

namespace {

template <class T>
bool Resample(std::vector<std::vector<T>>& channels, int iFrom, int iTo, std::string& sReason) {
  constexpr soxr_datatype_t eType = std::is_same_v<T, float> ? SOXR_FLOAT32_I : SOXR_FLOAT64_I;
  const soxr_io_spec_t io = soxr_io_spec(eType, eType);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
  const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  std::vector<std::vector<T>> resampled;
  for (const std::vector<T>& channel : channels) {
    const std::size_t nOut = static_cast<std::size_t>(ResampledFrames(static_cast<std::int64_t>(channel.size()), iFrom, iTo));
    std::vector<T> out(nOut);
    std::size_t nDone = 0;
    const soxr_error_t error = soxr_oneshot(iFrom, iTo, 1, channel.data(), channel.size(), nullptr, out.data(), nOut,
                                            &nDone, &io, &quality, &runtime);
    if (error) {
      sReason = std::string("the resampler failed: ") + error;
      return false;
    }
    out.resize(nDone);
    out.resize(nOut, T(0));  // the filter's delay is taken care of; a frame short at the very end is silence
    resampled.push_back(std::move(out));
  }
  channels = std::move(resampled);
  return true;
}

}  // namespace

std::int64_t ResampledFrames(std::int64_t nFrames, int iFrom, int iTo) {
  return static_cast<std::int64_t>(std::llround(static_cast<double>(nFrames) * iTo / iFrom));
}

bool ResampleChannels(std::vector<std::vector<float>>& channels, int iFrom, int iTo, std::string& sReason) {
  return Resample(channels, iFrom, iTo, sReason);
}

bool ResampleChannels(std::vector<std::vector<double>>& channels, int iFrom, int iTo, std::string& sReason) {
  return Resample(channels, iFrom, iTo, sReason);
}
