/*
 * Checks a numpy array, describes it as a view of pointer and byte strides, and copies its
 * channels into the core's own sound types. ViewSamples and the checks run first and may raise;
 * the copying after them relies on what they established and touches no Python object. Each sample
 * ends up in 16-bit units: int16 as it is, floats times 32768. Long channels are split among a few
 * threads, each writing its own range of the output.
 */
#include "python/src/SamplesIn.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/PrefaultPages.h"
#include "signal/WaveSignal.h"
#include "soundfile/SoundFileReader.h"

namespace py = pybind11;

namespace {

// libsndfile's limit: no sound file holds more channels.
constexpr int kMaxChannels = 1024;

// Long sounds are copied in parts side by side: the copy is mostly the first touch of the new pages.
constexpr std::int64_t kPartFrames = 1 << 20;
constexpr int kMaxParts = 4;

template <class Fn>
void InParts(std::int64_t nFrames, const Fn& fnCopy) {
  // Whole multiples of kPartFrames give the number of parts, from 1 to 4: 1,000,000 frames stay in
  // one part with no extra thread, 2,500,000 make two, 10,000,000 make four.
  const int nParts = static_cast<int>(std::min<std::int64_t>(kMaxParts, std::max<std::int64_t>(1, nFrames / kPartFrames)));
  std::vector<std::thread> threads;
  // Each part ends where the next begins, and the last at nFrames, so rounding drops no frame:
  // 4,000,000 in three parts splits at 1,333,333 and 2,666,666.
  for (int k = 1; k < nParts; ++k) threads.emplace_back(fnCopy, nFrames * k / nParts, nFrames * (k + 1) / nParts);
  fnCopy(std::int64_t{0}, nFrames / nParts);
  // The caller's lambda refers to its local variables, so all threads must end before this
  // returns.
  for (std::thread& t : threads) t.join();
}

template <class T, class Out>
void Gather(const SamplesView& view, int iChannel, double dScale, Out* pOut) {
  InParts(view.nFrames, [&](std::int64_t i0, std::int64_t i1) {
    // Strides are in bytes and may be negative, as in a reversed array, so the address is stepped
    // on a char pointer.
    const char* p = view.pData + iChannel * view.iChannelStride + i0 * view.iFrameStride;
    for (std::int64_t i = i0; i < i1; ++i, p += view.iFrameStride) {
      T t;
      // An array in any layout may hold unaligned samples; memcpy reads them where a cast pointer
      // could not.
      std::memcpy(&t, p, sizeof t);
      pOut[i] = static_cast<Out>(static_cast<double>(t) * dScale);
    }
  });
}

std::vector<double> ChannelOf(const SamplesView& view, int iChannel) {
  std::vector<double> channel;
  channel.reserve(static_cast<std::size_t>(view.nFrames));
  // The order matters: reserve obtains the memory, its pages are readied, and resize then stays
  // within that capacity, so the vector does not move to other pages.
  PrefaultForWriting(channel.data(), static_cast<std::size_t>(view.nFrames) * sizeof(double));
  channel.resize(static_cast<std::size_t>(view.nFrames));
  switch (view.eType) {
    case SamplesView::Type::Int16:
      Gather<std::int16_t>(view, iChannel, 1.0, channel.data());
      break;
    case SamplesView::Type::Float32:
      Gather<float>(view, iChannel, 32768.0, channel.data());
      break;
    case SamplesView::Type::Float64:
      Gather<double>(view, iChannel, 32768.0, channel.data());
      break;
  }
  return channel;
}

}  // namespace

double SamplesView::At(std::int64_t iFrame, int iChannel) const {
  // For packed int16 stereo the strides are 4 and 2 bytes, so frame 3 of channel 1 lies at 3 x 4 +
  // 1 x 2 = 14. Neither index is checked.
  const char* p = pData + iFrame * iFrameStride + iChannel * iChannelStride;
  switch (eType) {
    case Type::Int16: {
      std::int16_t s;
      std::memcpy(&s, p, sizeof s);
      return s;
    }
    case Type::Float32: {
      float f;
      std::memcpy(&f, p, sizeof f);
      return static_cast<double>(f) * 32768.0;
    }
    case Type::Float64: {
      double d;
      std::memcpy(&d, p, sizeof d);
      return d * 32768.0;
    }
  }
  return 0;
}

SamplesView ViewSamples(const py::array& samples) {
  SamplesView view;
  const py::dtype dtype = samples.dtype();
  // Types are compared by identity with numpy's native ones, so a byte-swapped array is refused
  // rather than misread.
  if (dtype.is(py::dtype::of<std::int16_t>())) view.eType = SamplesView::Type::Int16;
  else if (dtype.is(py::dtype::of<float>())) view.eType = SamplesView::Type::Float32;
  else if (dtype.is(py::dtype::of<double>())) view.eType = SamplesView::Type::Float64;
  else
    throw py::type_error("samples: a numpy array of int16, float32 or float64 is needed, not " +
                         std::string(py::str(static_cast<const py::handle&>(dtype))));
  if (samples.ndim() != 1 && samples.ndim() != 2)
    throw py::type_error("samples: a 1-D (mono) or 2-D (frames x channels) array is needed, not " +
                         std::to_string(samples.ndim()) + "-D");
  view.bOneDimensional = samples.ndim() == 1;
  view.pData = static_cast<const char*>(samples.data());
  view.nFrames = samples.shape(0);
  view.iFrameStride = samples.strides(0);
  // shape(1) exists only for two dimensions; a 1-D array counts as one channel with stride 0.
  const py::ssize_t nChannels = view.bOneDimensional ? 1 : samples.shape(1);
  view.iChannelStride = view.bOneDimensional ? 0 : samples.strides(1);
  if (view.nFrames == 0 || nChannels == 0) throw py::value_error("samples: no sound data");
  if (nChannels > kMaxChannels)
    throw py::value_error("samples: " + std::to_string(nChannels) + " channels, more than a sound file holds (" +
                          std::to_string(kMaxChannels) + "); frames x channels is the shape needed");
  if (view.nFrames > SoundFileReader::kMaxFrames)
    throw py::value_error("samples: more than " + std::to_string(SoundFileReader::kMaxFrames) + " frames");
  // At most kMaxChannels by now, so the cast is exact.
  view.nChannels = static_cast<int>(nChannels);
  return view;
}

int CheckedRate(std::int64_t iRate) {
  if (iRate < 1 || iRate > INT_MAX)
    throw py::value_error("rate: " + std::to_string(iRate) + " is not a whole number from 1 to " +
                          std::to_string(INT_MAX));
  return static_cast<int>(iRate);
}

void CheckChannel(const SamplesView& view, const ChannelRequest& request) {
  // Channels count from 0 here and from 1 in the message: index 2 of a stereo sound is reported as
  // channel 3.
  if (view.nChannels > 1 && request.eUse == ChannelUse::One && request.iChannel >= view.nChannels)
    throw py::value_error("channel: the sound has " + std::to_string(view.nChannels) + " channels, no channel " +
                          std::to_string(request.iChannel + 1));
}

InputSound SoundFromSamples(const SamplesView& view, int iRate, const ChannelRequest& request) {
  InputSound sound;
  const int nChannels = view.nChannels;
  const bool bOnePicked = request.eUse == ChannelUse::One && nChannels == 2 && request.iChannel <= 1;
  // A 16-bit signal can hold int16 samples unchanged. Floats, and one channel picked from more
  // than two, go on as doubles.
  if (view.eType == SamplesView::Type::Int16 && (nChannels == 1 || bOnePicked)) {
    auto pSignal = std::make_unique<WaveSignal>(nullptr);
    pSignal->SetLength(static_cast<int>(view.nFrames));
    pSignal->SetMonoFormat(iRate);
    const int iChannel = nChannels == 1 ? 0 : request.iChannel;
    Gather<std::int16_t>(view, iChannel, 1.0, pSignal->GetData(0));
    sound.pSignal = std::move(pSignal);
    return sound;
  }
  if (nChannels > 1 && request.eUse == ChannelUse::One) {
    sound.planar.iRate = iRate;
    sound.planar.channels.push_back(ChannelOf(view, request.iChannel));
    return sound;
  }
  // Reached by mono floats too, whatever channel was asked for, since their only channel is the
  // whole sound.
  sound.planar = PlanarFromSamples(view, iRate);
  return sound;
}

PlanarSound PlanarFromSamples(const SamplesView& view, int iRate) {
  PlanarSound planar;
  planar.iRate = iRate;
  for (int ch = 0; ch < view.nChannels; ++ch) planar.channels.push_back(ChannelOf(view, ch));
  return planar;
}
