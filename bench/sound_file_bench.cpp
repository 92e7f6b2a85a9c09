// Reading and writing 10-minute 24-bit stereo files (44100 Hz) through the soundfile module, beside sox
// doing the same conversion in the same run: WAV to WAV and FLAC to FLAC, 24 bits kept. Wall time; the
// input comes from the page cache (read once before timing), the output goes to a fresh file in /tmp.
// Neither side syncs the output to the disk (the command line's safe writer adds its fsync on top).
//
// BM_FlacWriter times the FLAC writer alone on 10 minutes of 48 kHz 24-bit stereo made by a cheap source:
// libsndfile's one encoder (0) beside the parted writer at 1, 2, 4, 8 and 16 encoders.
//
// "sound_file_bench --convert IN OUT" does one such conversion and exits: bench/compare-sox-formats
// times it process against process, as the command line and sox are used.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "soundfile/FlacParts.h"
#include "soundfile/SoundFileReader.h"
#include "soundfile/SoundFileWriter.h"

namespace {

constexpr int kRate = 44100;
constexpr std::int64_t kFrames = 10 * 60 * kRate;

// The planar doubles back to 24-bit integers (16-bit units × 256, at libsndfile's 32-bit scale).
class PlanarFrames : public FrameSource {
 public:
  explicit PlanarFrames(const PlanarSound& sound) : m_Sound(sound) {}
  void FillInt(std::int64_t iFrame, int nFrames, std::int32_t* p) override {
    const std::size_t nChannels = m_Sound.channels.size();
    for (int f = 0; f < nFrames; ++f)
      for (std::size_t ch = 0; ch < nChannels; ++ch)
        p[f * nChannels + ch] = static_cast<std::int32_t>(m_Sound.channels[ch][iFrame + f] * 256) * 256;
  }
  void FillFloat(std::int64_t, int, float*) override {}

 private:
  const PlanarSound& m_Sound;
};

struct Files {
  std::string sFolder;
  std::string sIn[2];  // wav, flac
};

// Two channels of tones and noise in 24-bit steps, as WAV and as FLAC; removed at exit.
const Files& TestFiles() {
  static Files s_Files;
  if (!s_Files.sFolder.empty()) return s_Files;
  char szFolder[] = "/tmp/sound_file_bench-XXXXXX";
  if (!mkdtemp(szFolder)) std::abort();
  s_Files.sFolder = szFolder;
  std::atexit([] {
    if (std::system(("rm -rf '" + s_Files.sFolder + "'").c_str()) != 0) std::fputs("could not remove the files\n", stderr);
  });
  const char* pszExt[] = {"wav", "flac"};
  const int iFormat[] = {SF_FORMAT_WAV | SF_FORMAT_PCM_24, SF_FORMAT_FLAC | SF_FORMAT_PCM_24};
  std::vector<std::int32_t> piece(2 * 65536);
  std::uint32_t uNoise = 1;
  for (int k = 0; k < 2; ++k) {
    s_Files.sIn[k] = s_Files.sFolder + "/in." + pszExt[k];
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = iFormat[k];
    SNDFILE* pFile = sf_open(s_Files.sIn[k].c_str(), SFM_WRITE, &info);
    if (!pFile) std::abort();
    for (std::int64_t i = 0; i < kFrames; i += 65536) {
      const int n = static_cast<int>(kFrames - i < 65536 ? kFrames - i : 65536);
      for (int f = 0; f < n; ++f) {
        const double t = static_cast<double>(i + f) / kRate;
        uNoise = uNoise * 1664525u + 1013904223u;
        const double dNoise = static_cast<double>(uNoise >> 8) / (1 << 24) - 0.5;
        piece[2 * f] = static_cast<std::int32_t>((0.5 * std::sin(2 * M_PI * 220 * t) + 0.1 * dNoise) * 8388607) * 256;
        piece[2 * f + 1] = static_cast<std::int32_t>((0.4 * std::sin(2 * M_PI * 331 * t) + 0.2 * dNoise) * 8388607) * 256;
      }
      sf_writef_int(pFile, piece.data(), n);
    }
    sf_close(pFile);
  }
  return s_Files;
}

void WarmCache(const std::string& sFile) {
  if (std::system(("cat '" + sFile + "' > /dev/null").c_str()) != 0) std::fputs("could not read the file\n", stderr);
}

// One conversion through the module; false with a reason.
bool Convert(const std::string& sIn, const std::string& sOut, const std::string& sContainer, std::string& sReason) {
  PlanarSound sound;
  SoundFileReader::ReadFailure failure;
  if (!SoundFileReader::Read(sIn.c_str(), SoundFileReader::kAllChannels, sound, nullptr, failure)) {
    sReason = failure.sText;
    return false;
  }
  unlink(sOut.c_str());
  const int iFd = open(sOut.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (iFd < 0) {
    sReason = "cannot create " + sOut;
    return false;
  }
  SoundFileLayout layout;
  layout.sContainer = sContainer;
  layout.eDepth = SampleDepth::Pcm24;
  layout.iRate = sound.iRate;
  layout.nChannels = sound.Channels();
  layout.nFrames = sound.Frames();
  PlanarFrames frames(sound);
  const bool bOk = SoundFileWriter::Write(iFd, layout, frames, sReason);
  close(iFd);
  return bOk;
}

void BM_SoundFileModule(benchmark::State& state) {
  const Files& files = TestFiles();
  const int k = static_cast<int>(state.range(0));
  WarmCache(files.sIn[k]);
  const std::string sOut = files.sFolder + (k == 0 ? "/out.wav" : "/out.flac");
  for (auto _ : state) {
    std::string sReason;
    if (!Convert(files.sIn[k], sOut, k == 0 ? "wav" : "flac", sReason)) state.SkipWithError(sReason.c_str());
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(kFrames), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Sox(benchmark::State& state) {
  const Files& files = TestFiles();
  const int k = static_cast<int>(state.range(0));
  WarmCache(files.sIn[k]);
  const std::string sOut = files.sFolder + (k == 0 ? "/sox.wav" : "/sox.flac");
  const std::string sCommand = "sox '" + files.sIn[k] + "' -b 24 '" + sOut + "'";
  for (auto _ : state) {
    unlink(sOut.c_str());
    if (std::system(sCommand.c_str()) != 0) state.SkipWithError("sox failed");
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(kFrames), benchmark::Counter::kIsIterationInvariantRate);
}

// Tones and noise at 24 bits, made on the fly from the frame's number (a few nanoseconds a sample).
class ToneFrames : public FrameSource {
 public:
  void FillInt(std::int64_t iFrame, int nFrames, std::int32_t* p) override {
    for (int f = 0; f < nFrames; ++f) {
      const std::uint32_t u = static_cast<std::uint32_t>(iFrame + f) * 2654435761u;
      const std::int32_t iSaw = static_cast<std::int32_t>(((iFrame + f) * 911) % 4000000) - 2000000;
      p[2 * f] = (iSaw + static_cast<std::int32_t>(u >> 12) - (1 << 19)) * 256;
      p[2 * f + 1] = (iSaw / 2 + static_cast<std::int32_t>(u >> 10) - (1 << 21)) * 256;
    }
  }
  void FillFloat(std::int64_t, int, float*) override {}
};

// The stream through libsndfile alone, in the pieces the writer's own route uses.
bool WriteThroughLibsndfile(int iFd, const SoundFileLayout& layout, FrameSource& source) {
  SF_INFO info{};
  info.samplerate = layout.iRate;
  info.channels = layout.nChannels;
  info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
  SNDFILE* pFile = sf_open_fd(iFd, SFM_WRITE, &info, SF_FALSE);
  if (!pFile) return false;
  std::vector<std::int32_t> piece(static_cast<std::size_t>(16384 * layout.nChannels));
  bool bOk = true;
  for (std::int64_t i = 0; bOk && i < layout.nFrames; i += 16384) {
    const int n = static_cast<int>(layout.nFrames - i < 16384 ? layout.nFrames - i : 16384);
    source.FillInt(i, n, piece.data());
    bOk = sf_writef_int(pFile, piece.data(), n) == n;
  }
  return sf_close(pFile) == 0 && bOk;
}

void BM_FlacWriter(benchmark::State& state) {
  SoundFileLayout layout;
  layout.sContainer = "flac";
  layout.eDepth = SampleDepth::Pcm24;
  layout.iRate = 48000;
  layout.nChannels = 2;
  layout.nFrames = 10 * 60 * 48000;
  FlacPartsPlan plan = FlacParts::PlanFor(layout);
  plan.nEncoders = static_cast<int>(state.range(0));
  const std::string sOut = TestFiles().sFolder + "/writer.flac";
  ToneFrames source;
  for (auto _ : state) {
    unlink(sOut.c_str());
    const int iFd = open(sOut.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::string sReason = "cannot create " + sOut;
    const bool bOk = iFd >= 0 && (plan.nEncoders == 0 ? WriteThroughLibsndfile(iFd, layout, source)
                                                      : FlacParts::Write(iFd, layout, source, plan, sReason));
    if (iFd >= 0) close(iFd);
    if (!bOk) state.SkipWithError(sReason.c_str());
  }
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(layout.nFrames), benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

// range 0: WAV to WAV, 1: FLAC to FLAC.
BENCHMARK(BM_SoundFileModule)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FlacWriter)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Sox)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--convert") {
    std::string sReason;
    if (Convert(argv[2], argv[3], argv[4], sReason)) return 0;
    std::fprintf(stderr, "sound_file_bench: %s\n", sReason.c_str());
    return 1;
  }
  if (argc == 3 && std::string(argv[1]) == "--make-inputs") {  // the two inputs, copied into a folder
    const Files& files = TestFiles();
    const std::string sCopy = "cp '" + files.sIn[0] + "' '" + files.sIn[1] + "' '" + argv[2] + "'";
    return std::system(sCopy.c_str()) == 0 ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
