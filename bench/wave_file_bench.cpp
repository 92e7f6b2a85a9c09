// Loading and saving 10-minute WAV files (44100 Hz, 16-bit), in bytes of file per second. The load
// reads from the page cache (the file is read once before timing). The baseline is the reader as first
// designed: one read call per frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/TChannelChoice.h"
#include "platform/TMessages.h"
#include "signal/WaveFile.h"
#include "signal/WaveSignal.h"

namespace {

constexpr int kRate = 44100;
constexpr int kFrames = 10 * 60 * kRate;

// Swallows the messages, so a failed load is reported through the benchmark's own error and opens
// no box.
class QuietMessages : public TMessages {
 public:
  void ShowMessage(const std::string&) override {}
  void ErrorBox(const std::string&) override {}
  void FileErrorBox(const std::string&, const std::string&, const std::string&) override {}
};

// A file of kFrames frames of nChannels 16-bit channels, removed at exit.
const std::string& TestFile(int nChannels) {
  // Indexed by the channel count, so 1 and 2 are the valid arguments and slot 0 stays empty. Each
  // file is made once and then reused.
  static std::string s_sFiles[3];
  std::string& sFile = s_sFiles[nChannels];
  if (!sFile.empty()) return sFile;
  char szName[] = "/tmp/wave_file_bench-XXXXXX";
  // mkstemp creates the file under a unique name. Its descriptor is closed at once, because the
  // content is written by name further down.
  const int iFd = mkstemp(szName);
  if (iFd < 0) std::abort();
  close(iFd);
  sFile = szName;
  static std::vector<std::string> s_Remove;
  // Registered once, with the first file; the handler goes through the whole list at exit. The
  // list is constructed before the handler is registered, so it is destroyed only after the
  // handler has run.
  if (s_Remove.empty())
    std::atexit([] {
      for (const std::string& s : s_Remove) unlink(s.c_str());
    });
  s_Remove.push_back(sFile);

  const std::uint32_t nData =
      static_cast<std::uint32_t>(kFrames) * 2u * static_cast<std::uint32_t>(nChannels);
  // Writes the low byte first, as WAV requires, whatever the machine's byte order: 44100 (0xAC44)
  // goes through put32 as 44 AC 00 00.
  auto put16 = [](std::vector<unsigned char>& v, unsigned x) {
    v.push_back(x & 0xFF);
    v.push_back((x >> 8) & 0xFF);
  };
  auto put32 = [&](std::vector<unsigned char>& v, std::uint32_t x) {
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
  };
  std::vector<unsigned char> bytes = {'R', 'I', 'F', 'F'};
  // The RIFF size counts what follows this field: 4 bytes of WAVE, 24 of the format chunk and 8 of
  // the data chunk's header, then the samples.
  put32(bytes, nData + 36);
  for (char c : std::string("WAVEfmt ")) bytes.push_back(static_cast<unsigned char>(c));
  put32(bytes, 16);
  put16(bytes, 1);
  put16(bytes, static_cast<unsigned>(nChannels));
  put32(bytes, kRate);
  // Bytes per second, 176400 for stereo; the next field is the bytes per frame, 4 for stereo.
  put32(bytes, kRate * 2u * static_cast<unsigned>(nChannels));
  put16(bytes, 2u * static_cast<unsigned>(nChannels));
  put16(bytes, 16);
  for (char c : std::string("data")) bytes.push_back(static_cast<unsigned char>(c));
  put32(bytes, nData);
  // The high half of the product changes irregularly from sample to sample, yet is the same in
  // every run.
  for (std::uint32_t i = 0; i < nData / 2; ++i) put16(bytes, (i * 2654435761u) >> 16);
  std::FILE* pFile = std::fopen(sFile.c_str(), "wb");
  if (!pFile || std::fwrite(bytes.data(), 1, bytes.size(), pFile) != bytes.size()) std::abort();
  std::fclose(pFile);
  return sFile;
}

void BM_Load(benchmark::State& state) {
  QuietMessages messages;
  SetMessages(&messages);
  const int nChannels = static_cast<int>(state.range(0));
  const std::string& sFile = TestFile(nChannels);
  for (auto _ : state) {
    // A new signal each time, so its allocation and release are part of the measured load.
    WaveSignal signal(nullptr);
    if (!signal.Load(sFile.c_str()) || signal.GetLength() != kFrames) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(signal.GetData(0));
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kFrames} * 2 * nChannels);
  // Counts frames, whatever the number of channels, while the byte rate above doubles for stereo.
  // A plain rate is not scaled by the iterations, hence the product here.
  state.counters["samples/s"] =
      benchmark::Counter(double(state.iterations()) * kFrames, benchmark::Counter::kIsRate);
  // messages lives on this function's stack, so the global pointer must not outlast it.
  SetMessages(nullptr);
}
BENCHMARK(BM_Load)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// One fread per frame, as the reader was first designed.
void BM_LoadFrameByFrame(benchmark::State& state) {
  const int nChannels = static_cast<int>(state.range(0));
  const std::string& sFile = TestFile(nChannels);
  WAVEFORMATEX format;
  int iOffset = 0;
  // The header is read once, before the timing; the loop only seeks to the data.
  const int iSize = ReadWaveHeader(sFile.c_str(), &format, &iOffset);
  const int iFrame = 2 * nChannels;
  std::vector<std::int16_t> samples(static_cast<std::size_t>(iSize / iFrame));
  for (auto _ : state) {
    std::FILE* pFile = std::fopen(sFile.c_str(), "rb");
    std::fseek(pFile, iOffset, SEEK_SET);
    // Holds one frame of at most two 16-bit channels.
    unsigned char frame[4];
    for (std::size_t i = 0; i < samples.size(); ++i) {
      if (std::fread(frame, static_cast<std::size_t>(iFrame), 1, pFile) != 1) break;
      // Keeps the first channel, low byte first: 0x34, 0x12 gives 0x1234. The cast turns values
      // from 0x8000 up into negative samples.
      samples[i] = static_cast<std::int16_t>(frame[0] | (frame[1] << 8));
    }
    std::fclose(pFile);
    benchmark::DoNotOptimize(samples.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kFrames} * iFrame);
}
BENCHMARK(BM_LoadFrameByFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Save includes the flush to the disk (fsync) and the rename.
void BM_Save(benchmark::State& state) {
  const std::string sFile = TestFile(1) + "-saved.wav";
  WaveSignal signal(nullptr);
  signal.SetLength(kFrames);
  for (int i = 0; i < kFrames; ++i) *signal.GetData(i) = static_cast<std::int16_t>(i * 40503);
  for (auto _ : state)
    if (!signal.Save(sFile.c_str())) state.SkipWithError("save failed");
  // This name is not in TestFile's list for removal at exit, so it is removed here.
  unlink(sFile.c_str());
  state.SetBytesProcessed(state.iterations() * (int64_t{kFrames} * 2 + kWaveHeaderSize));
}
// Wall time, because waiting for the disk uses hardly any CPU time.
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
