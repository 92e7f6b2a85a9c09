#include "python/src/SamplesOut.h"

#include <cmath>

#include "signal/WaveSignal.h"

namespace py = pybind11;

namespace {

constexpr int kPieceFrames = 1 << 16;

template <class T>
py::array Owning(std::vector<T>&& values, const std::vector<py::ssize_t>& shape) {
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
    out.floats.resize(nSamples);
    for (std::int64_t i = 0; i < nFrames; i += kPieceFrames)
      frames.FillFloat(i, static_cast<int>(std::min<std::int64_t>(kPieceFrames, nFrames - i)),
                       out.floats.data() + static_cast<std::size_t>(i) * nChannels);
    return out;
  }
  // Integers at 32-bit scale: s x 2^-31 is exact in double, and in float for 16 and 24 bits.
  std::vector<std::int32_t> piece(static_cast<std::size_t>(kPieceFrames) * nChannels);
  const bool b32 = eDepth == SampleDepth::Pcm32;
  (b32 ? out.doubles.resize(nSamples) : out.floats.resize(nSamples));
  for (std::int64_t i = 0; i < nFrames; i += kPieceFrames) {
    const int n = static_cast<int>(std::min<std::int64_t>(kPieceFrames, nFrames - i));
    frames.FillInt(i, n, piece.data());
    const std::size_t i0 = static_cast<std::size_t>(i) * nChannels, m = static_cast<std::size_t>(n) * nChannels;
    for (std::size_t k = 0; k < m; ++k) {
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
  out.floats.resize(static_cast<std::size_t>(out.nFrames));
  const std::int16_t* p = out.nFrames > 0 ? signal.GetData(0) : nullptr;
  for (std::int64_t i = 0; i < out.nFrames; ++i) out.floats[static_cast<std::size_t>(i)] = p[i] / 32768.0f;
  return out;
}

py::array SamplesOut::ToArray(bool bOneDimensional) {
  std::vector<py::ssize_t> shape{static_cast<py::ssize_t>(nFrames)};
  if (!bOneDimensional || nChannels != 1) shape.push_back(nChannels);
  return doubles.empty() && !floats.empty() ? Owning(std::move(floats), shape) : Owning(std::move(doubles), shape);
}
