/*
 * Collects a job's result as interleaved samples with full scale at 1.0 and hands them to numpy
 * without a further copy. FromFrames pulls a frame source piece by piece, FromSignal converts a
 * 16-bit signal in parallel parts; neither makes a Python call. ToArray comes last, needs the GIL,
 * and gives the storage away, so it serves once per result.
 */
#include "python/src/SamplesOut.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "platform/PrefaultPages.h"
#include "signal/WaveSignal.h"

namespace py = pybind11;

namespace {

constexpr int kPieceFrames = 1 << 16;

// The result's pages made ready at once rather than a fault at a time as it is filled.
template <class T>
void Allocate(std::vector<T>& values, std::size_t n) {
  values.reserve(n);
  PrefaultForWriting(values.data(), n * sizeof(T));
  values.resize(n);
}

template <class T>
py::array Owning(std::vector<T>&& values, const std::vector<py::ssize_t>& shape) {
  // The vector moves to the heap and the capsule becomes the array's base: numpy uses the memory
  // in place, and it is freed when the last array over it goes.
  auto* pValues = new std::vector<T>(std::move(values));
  const py::capsule owner(pValues, [](void* p) { delete static_cast<std::vector<T>*>(p); });
  return py::array_t<T>(shape, pValues->data(), owner);
}

}  // namespace

SamplesOut SamplesOut::FromFrames(FrameSource& frames, SampleDepth eDepth, int nChannels, std::int64_t nFrames) {
  SamplesOut out;
  out.nFrames = nFrames;
  out.nChannels = nChannels;
  const std::size_t nSamples = static_cast<std::size_t>(nFrames) * static_cast<std::size_t>(nChannels);
  if (eDepth == SampleDepth::Float) {
    Allocate(out.floats, nSamples);
    // Pieces hold 65536 frames and the last one the rest: 150,000 frames come as 65536, 65536 and
    // 18928.
    for (std::int64_t i = 0; i < nFrames; i += kPieceFrames)
      frames.FillFloat(i, static_cast<int>(std::min<std::int64_t>(kPieceFrames, nFrames - i)),
                       out.floats.data() + static_cast<std::size_t>(i) * nChannels);
    return out;
  }
  // Integers at 32-bit scale: s x 2^-31 is exact in double, and in float for 16 and 24 bits.
  std::vector<std::int32_t> piece(static_cast<std::size_t>(kPieceFrames) * nChannels);
  // A float's 24-bit significand would round 32-bit samples, so only these are given as doubles.
  const bool b32 = eDepth == SampleDepth::Pcm32;
  (b32 ? Allocate(out.doubles, nSamples) : Allocate(out.floats, nSamples));
  for (std::int64_t i = 0; i < nFrames; i += kPieceFrames) {
    const int n = static_cast<int>(std::min<std::int64_t>(kPieceFrames, nFrames - i));
    frames.FillInt(i, n, piece.data());
    const std::size_t i0 = static_cast<std::size_t>(i) * nChannels, m = static_cast<std::size_t>(n) * nChannels;
    for (std::size_t k = 0; k < m; ++k) {
      // A 16-bit sample of 16384 stands as 2^30 at this scale and comes out as 0.5.
      const double d = std::ldexp(static_cast<double>(piece[k]), -31);
      if (b32) out.doubles[i0 + k] = d;
      else out.floats[i0 + k] = static_cast<float>(d);
    }
  }
  return out;
}

SamplesOut SamplesOut::FromSignal(WaveSignal& signal) {
  SamplesOut out;
  out.nFrames = signal.GetLength();
  out.nChannels = 1;
  Allocate(out.floats, static_cast<std::size_t>(out.nFrames));
  // With no frames p stays null, and the single part below has nothing to read.
  const std::int16_t* p = out.nFrames > 0 ? signal.GetData(0) : nullptr;
  // In parts side by side, as the samples came in.
  const int nParts = static_cast<int>(std::clamp<std::int64_t>(out.nFrames >> 20, 1, 4));
  const auto convert = [&](std::int64_t i0, std::int64_t i1) {
    // Dividing by a power of two is exact in float: -32768 gives -1, and 32767 stays just below 1.
    for (std::int64_t i = i0; i < i1; ++i) out.floats[static_cast<std::size_t>(i)] = p[i] / 32768.0f;
  };
  std::vector<std::thread> threads;
  for (int k = 1; k < nParts; ++k) threads.emplace_back(convert, out.nFrames * k / nParts, out.nFrames * (k + 1) / nParts);
  convert(0, out.nFrames / nParts);
  for (std::thread& t : threads) t.join();
  return out;
}

py::array SamplesOut::ToArray(bool bOneDimensional) {
  std::vector<py::ssize_t> shape{static_cast<py::ssize_t>(nFrames)};
  // Only a mono result can be one-dimensional; mono from a 2-D array keeps its shape of frames x
  // 1.
  if (!bOneDimensional || nChannels != 1) shape.push_back(nChannels);
  // At most one of the vectors is filled. With both empty the result is an empty float64 array.
  return doubles.empty() && !floats.empty() ? Owning(std::move(floats), shape) : Owning(std::move(doubles), shape);
}
