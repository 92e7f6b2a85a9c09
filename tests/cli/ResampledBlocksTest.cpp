#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cli/Resample.h"
#include "cli/ResampledBlocks.h"

namespace {

// Resampled a block at a time, with the input handed over in pieces of nPiece frames and the output
// asked for nAsk frames at a time: the channels ResampleChannels makes of the whole input.
template <class T>
std::vector<std::vector<T>> InBlocks(const std::vector<std::vector<T>>& in, int iFrom, int iTo, int nPiece,
                                     int nAsk) {
  const int nChannels = static_cast<int>(in.size());
  std::size_t iAt = 0;
  ResampledBlocks<T> blocks(nChannels, iFrom, iTo, static_cast<std::int64_t>(in[0].size()),
                            [&](T* const* ppIn, int nMax) {
                              const int n = static_cast<int>(std::min<std::size_t>(
                                  {static_cast<std::size_t>(nMax), static_cast<std::size_t>(nPiece),
                                   in[0].size() - iAt}));
                              for (int ch = 0; ch < nChannels; ++ch)
                                std::copy(in[ch].begin() + iAt, in[ch].begin() + iAt + n, ppIn[ch]);
                              iAt += n;
                              return n;
                            });
  std::vector<std::vector<T>> out(nChannels, std::vector<T>(static_cast<std::size_t>(blocks.Frames())));
  std::string sReason;
  for (std::int64_t i = 0; i < blocks.Frames(); i += nAsk) {
    const int n = static_cast<int>(std::min<std::int64_t>(nAsk, blocks.Frames() - i));
    std::vector<T*> at;
    for (std::vector<T>& channel : out) at.push_back(channel.data() + i);
    EXPECT_TRUE(blocks.Next(n, at.data(), sReason)) << sReason;
  }
  return out;
}

template <class T>
void ExpectSameAsWhole(int iFrom, int iTo, std::size_t nFrames, int nChannels, int nPiece, int nAsk) {
  SCOPED_TRACE(testing::Message() << iFrom << " -> " << iTo << ", " << nFrames << " frames, " << nChannels
                                  << " channels, pieces of " << nPiece << ", asked " << nAsk);
  std::mt19937 random(static_cast<unsigned>(nFrames + iTo));
  std::uniform_real_distribution<double> value(-30000, 30000);
  std::vector<std::vector<T>> in(nChannels, std::vector<T>(nFrames));
  for (std::vector<T>& channel : in)
    for (T& v : channel) v = static_cast<T>(value(random));
  std::vector<std::vector<T>> whole = in;
  std::string sReason;
  ASSERT_TRUE(ResampleChannels(whole, iFrom, iTo, 1, sReason)) << sReason;
  const std::vector<std::vector<T>> blocks = InBlocks(in, iFrom, iTo, nPiece, nAsk);
  ASSERT_EQ(blocks.size(), whole.size());
  for (int ch = 0; ch < nChannels; ++ch) {
    ASSERT_EQ(blocks[ch].size(), whole[ch].size());
    EXPECT_EQ(std::memcmp(blocks[ch].data(), whole[ch].data(), sizeof(T) * whole[ch].size()), 0) << ch;
  }
}

}  // namespace

// Up, down, by a tiny step and by large ones; from a frame to more than the blocks; the input in pieces
// and the output asked for in sizes that do not divide anything: the whole-array resampler's very bits.
TEST(ResampledBlocks, GiveTheWholeSoundsResampledBits) {
  struct Case {
    int iFrom, iTo;
    std::size_t nFrames;
    int nChannels, nPiece, nAsk;
  };
  const Case cases[] = {
      {44100, 48000, 300007, 2, 16384, 16384}, {48000, 44100, 300007, 1, 1000, 7},
      {44100, 22050, 70001, 3, 4096, 65536},   {22050, 96000, 50000, 1, 333, 4099},
      {8000, 44100, 1, 1, 16384, 16384},       {44100, 44099, 123457, 2, 16384, 1},
      {96000, 8000, 20, 2, 16384, 3},
  };
  for (const Case& c : cases) {
    ExpectSameAsWhole<float>(c.iFrom, c.iTo, c.nFrames, c.nChannels, c.nPiece, c.nAsk);
    ExpectSameAsWhole<double>(c.iFrom, c.iTo, c.nFrames, c.nChannels, c.nPiece, c.nAsk);
  }
}
