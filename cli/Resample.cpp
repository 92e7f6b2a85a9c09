#include "cli/Resample.h"

#include <soxr.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <type_traits>

#include "threads/RunInParts.h"

namespace {

// One channel through one resampler, fed a piece at a time so that its queues stay small (given the whole
// channel at once they grow by reallocation to its size); what it makes goes straight into out, up to
// out's size. The frames made, and the error if any.
template <class T>
std::size_t Convert(const std::vector<T>& in, int iFrom, int iTo, const soxr_io_spec_t& io,
                    const soxr_quality_spec_t& quality, const soxr_runtime_spec_t& runtime, std::vector<T>& out,
                    soxr_error_t& error) {
  constexpr std::size_t kPiece = 1 << 16;
  soxr_t pSoxr = soxr_create(iFrom, iTo, 1, &error, &io, &quality, &runtime);
  if (error) return 0;
  std::size_t iIn = 0, iOut = 0;
  for (;;) {
    const bool bFlush = iIn == in.size();
    const std::size_t nIn = bFlush ? 0 : std::min(kPiece, in.size() - iIn);
    std::size_t nUsed = 0, nMade = 0;
    error = soxr_process(pSoxr, bFlush ? nullptr : in.data() + iIn, nIn, &nUsed, out.data() + iOut,
                         out.size() - iOut, &nMade);
    if (error) break;
    iIn += nUsed;
    iOut += nMade;
    if (iOut == out.size() || (bFlush && nMade == 0)) break;
  }
  soxr_delete(pSoxr);
  return iOut;
}

template <class T>
bool Resample(std::vector<std::vector<T>>& channels, int iFrom, int iTo, int nThreads, std::string& sReason) {
  constexpr soxr_datatype_t eType = std::is_same_v<T, float> ? SOXR_FLOAT32_I : SOXR_FLOAT64_I;
  const soxr_io_spec_t io = soxr_io_spec(eType, eType);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
  const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  const int nChannels = static_cast<int>(channels.size());
  std::vector<std::vector<T>> resampled(channels.size());
  std::vector<soxr_error_t> errors(channels.size(), nullptr);
  std::atomic<bool> bNoMemory{false};
  RunInParts(PartsFor(nThreads, nChannels, 1), nChannels, [&](int, int c0, int c1) {
    for (int c = c0; c < c1; ++c) {
      const std::vector<T>& channel = channels[c];
      const std::size_t nOut =
          static_cast<std::size_t>(ResampledFrames(static_cast<std::int64_t>(channel.size()), iFrom, iTo));
      try {
        std::vector<T> out(nOut);
        const std::size_t nDone = Convert(channel, iFrom, iTo, io, quality, runtime, out, errors[c]);
        out.resize(nDone);
        out.resize(nOut, T(0));  // the filter's delay is taken care of; a frame short at the very end is silence
        resampled[c] = std::move(out);
      } catch (const std::bad_alloc&) {  // told on the calling thread, once every channel is done
        bNoMemory = true;
      }
    }
  });
  if (bNoMemory) throw std::bad_alloc();
  for (const soxr_error_t error : errors)
    if (error) {
      sReason = std::string("the resampler failed: ") + error;
      return false;
    }
  channels = std::move(resampled);
  return true;
}

}  // namespace

std::int64_t ResampledFrames(std::int64_t nFrames, int iFrom, int iTo) {
  return static_cast<std::int64_t>(std::llround(static_cast<double>(nFrames) * iTo / iFrom));
}

bool ResampleChannels(std::vector<std::vector<float>>& channels, int iFrom, int iTo, int nThreads,
                      std::string& sReason) {
  return Resample(channels, iFrom, iTo, nThreads, sReason);
}

bool ResampleChannels(std::vector<std::vector<double>>& channels, int iFrom, int iTo, int nThreads,
                      std::string& sReason) {
  return Resample(channels, iFrom, iTo, nThreads, sReason);
}
