#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "soundfile/FlacParts.h"
#include "soundfile/FramesAhead.h"
#include "soundfile/SoundFileWriter.h"
#include "tests/soundfile/ThreadStartFailure.h"
#include "tests/support/TempFolder.h"

namespace {

// A source whose memory runs out at frame iAt, as the command line's read-back can: the call that reaches
// it throws std::bad_alloc.
class RunsOutAt : public FrameSource {
 public:
  RunsOutAt(int nChannels, std::int64_t iAt) : m_nChannels(nChannels), m_iAt(iAt) {}
  void FillInt(std::int64_t iFrame, int nFrames, std::int32_t* p) override {
    Reach(iFrame, nFrames);
    for (int i = 0; i < nFrames * m_nChannels; ++i) p[i] = static_cast<std::int32_t>((iFrame * 31 + i) << 12);
  }
  void FillFloat(std::int64_t iFrame, int nFrames, float* p) override {
    Reach(iFrame, nFrames);
    for (int i = 0; i < nFrames * m_nChannels; ++i) p[i] = 0.25f;
  }

 private:
  void Reach(std::int64_t iFrame, int nFrames) const {
    if (iFrame + nFrames > m_iAt) throw std::bad_alloc();
  }
  int m_nChannels;
  std::int64_t m_iAt;
};

SoundFileLayout Layout(const char* pszContainer, std::int64_t nFrames) {
  SoundFileLayout layout;
  layout.sContainer = pszContainer;
  layout.eDepth = SampleDepth::Pcm24;
  layout.nChannels = 2;
  layout.iRate = 48000;
  layout.nFrames = nFrames;
  return layout;
}

}  // namespace

// Memory that runs out in the source, whichever thread asks it (the caller, a helper making pieces ahead),
// reaches the writer's caller as std::bad_alloc once every thread the writer started has ended: early or
// late, with many encoders, one or none, and through libsndfile's route.
TEST(SourceRunsOut, EveryWriterThrowsItOnceItsThreadsHaveEnded) {
  TempFolder folder;
  constexpr std::int64_t nFrames = 40 * 16384;
  for (const std::int64_t iAt : {std::int64_t{0}, std::int64_t{5 * 16384 + 3}, nFrames - 1}) {
    for (const bool bThreads : {true, false}) {
      SCOPED_TRACE(testing::Message() << "at " << iAt << (bThreads ? ", threads" : ", no threads"));
      std::unique_ptr<NoNewThreads> pNone = bThreads ? nullptr : std::make_unique<NoNewThreads>();
      for (const int nEncoders : {1, 4}) {
        const int iFd = open((folder / "parts.flac").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(iFd, 0);
        RunsOutAt source(2, iAt);
        std::string sReason;
        EXPECT_THROW(FlacParts::Write(iFd, Layout("flac", nFrames), source, {16384, nEncoders}, sReason),
                     std::bad_alloc);
        close(iFd);
      }
      for (const char* pszContainer : {"wav", "flac"}) {  // on one thread FLAC is libsndfile's too
        const int iFd = open((folder / "out").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(iFd, 0);
        SoundFileLayout layout = Layout(pszContainer, nFrames);
        layout.nThreads = 1;
        RunsOutAt source(2, iAt);
        std::string sReason;
        EXPECT_THROW(SoundFileWriter::Write(iFd, layout, source, sReason), std::bad_alloc) << pszContainer;
        close(iFd);
      }
      RunsOutAt source(2, iAt);
      FramesAhead ahead(source, false, 2, nFrames, 16384);
      EXPECT_THROW(
          for (std::int64_t k = 0; k * 16384 < nFrames; ++k) ahead.Ints(k), std::bad_alloc);
    }
  }
}
