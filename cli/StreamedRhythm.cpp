#include "cli/StreamedRhythm.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "block/Block.h"
#include "cli/ExitCode.h"
#include "cli/OutputChoice.h"
#include "cli/RhythmResultFiles.h"
#include "cli/SoundInput.h"
#include "cli/SoundOutput.h"
#include "cli/ValueSpool.h"
#include "platform/TMessages.h"
#include "rhythm/ApplyRhythmKernel.h"
#include "rhythm/MeanResidue.h"
#include "rhythm/RhythmCommand.h"
#include "rhythm/RhythmParameters.h"
#include "rhythm/RhythmStream.h"
#include "rhythm/SeamlessCo.h"
#include "soundfile/ResultScale.h"
#include "soundfile/SoundFileReader.h"
#include "soundfile/SoundFileWriter.h"
#include "soundfile/SoundMetadata.h"

namespace {

using SoundFileReader::BlockReader;

constexpr int kBlock = 1 << 14;

// Planar blocks of nChannels channels.
template <class T>
struct Planar {
  explicit Planar(int nChannels) : data(nChannels, std::vector<T>(kBlock)) {
    for (std::vector<T>& channel : data) pointers.push_back(channel.data());
  }
  std::vector<std::vector<T>> data;
  std::vector<T*> pointers;
};

// Output frames made a block at a time, in order (as the writer asks for them): fnNext gives the next
// nFrames of each channel, in 16-bit units, and the scale makes them the output's samples.
template <class T>
class BlockFrames : public FrameSource {
 public:
  using Next = std::function<void(int nFrames, T* const* ppOut)>;
  BlockFrames(int nChannels, ResultScale<T>& scale, Next fnNext)
      : m_Scale(scale), m_fnNext(std::move(fnNext)), m_Block(nChannels) {}
  void FillInt(std::int64_t iFrame, int nFrames, std::int32_t* pInterleaved) override {
    Take(nFrames);
    m_Scale.FillInt(m_Block.pointers.data(), iFrame, nFrames, pInterleaved);
  }
  void FillFloat(std::int64_t, int nFrames, float* pInterleaved) override {
    Take(nFrames);
    m_Scale.FillFloat(m_Block.pointers.data(), nFrames, pInterleaved);
  }

 private:
  void Take(int nFrames) {
    if (static_cast<std::size_t>(nFrames) > m_Block.data[0].size()) {
      m_Block.pointers.clear();
      for (std::vector<T>& channel : m_Block.data) {
        channel.resize(static_cast<std::size_t>(nFrames));
        m_Block.pointers.push_back(channel.data());
      }
    }
    m_fnNext(nFrames, m_Block.pointers.data());
  }
  ResultScale<T>& m_Scale;
  Next m_fnNext;
  Planar<T> m_Block;
};

// The spool could not be made (bMade false), or written or read back.
void SaySpoolFailure(const std::string& sFolder, const FileOutcome& outcome, bool bMade = true) {
  Messages().FileErrorBox(bMade ? "Can not use the temporary file in " : "Can not create a temporary file in ",
                          sFolder, outcome.sCause);
}

// The spool's values, frames interleaved, as planar blocks with each channel's mean removed (a channel
// that is only the removal's residue gives zeros). False after the cause is kept in outcome.
class MeanFreeValues {
 public:
  MeanFreeValues(ValueSpool& spool, const std::vector<double>& means, const std::vector<bool>& residue)
      : m_Spool(spool), m_Means(means), m_Residue(residue), m_Interleaved(kBlock * means.size()) {}

  bool Next(int nFrames, float* const* ppOut, std::vector<float>* pPeaksBefore, std::vector<float>* pPeaksAfter) {
    const std::size_t nChannels = m_Means.size();
    m_Interleaved.resize(static_cast<std::size_t>(nFrames) * nChannels);
    if (FileOutcome read = m_Spool.Read(m_Interleaved.data(), m_Interleaved.size()); !read) {
      outcome = read;
      return false;
    }
    for (std::size_t ch = 0; ch < nChannels; ++ch) {
      float* p = ppOut[ch];
      if (m_Residue[ch]) {
        std::fill(p, p + nFrames, 0.0f);
        continue;
      }
      for (int f = 0; f < nFrames; ++f) p[f] = m_Interleaved[f * nChannels + ch];
      float fBefore = 0, fAfter = 0;
      RemoveMean(p, nFrames, m_Means[ch], fBefore, fAfter);
      if (pPeaksBefore) (*pPeaksBefore)[ch] = PeakWith((*pPeaksBefore)[ch], fBefore);
      if (pPeaksAfter) (*pPeaksAfter)[ch] = PeakWith((*pPeaksAfter)[ch], fAfter);
    }
    return true;
  }
  FileOutcome outcome;

 private:
  ValueSpool& m_Spool;
  const std::vector<double>& m_Means;
  const std::vector<bool>& m_Residue;
  std::vector<float> m_Interleaved;
};

void SayNotFinite() { Messages().ErrorBox("the result is not finite (NaN or infinity); nothing was written."); }

// The input as it was, scaled as the whole-sound route scales a kept sound: read twice, for its peak and
// then for its samples.
bool WriteKeptSound(const RhythmRun& run, const SeamlessCo& envelope, const char* pszPath, int iChannel,
                    int nChannels, std::int64_t nFrames, const std::string& sWaveCause) {
  SoundFileReader::ReadFailure failure;
  ResultPeak<double> peak;
  {
    BlockReader reader;
    if (!reader.Open(pszPath, iChannel, failure)) {
      ReportCannotLoad(pszPath, failure, sWaveCause);
      return false;
    }
    Planar<double> block(nChannels);
    for (int n; (n = reader.Next(block.pointers.data(), kBlock)) > 0;)
      for (int ch = 0; ch < nChannels; ++ch) peak.Add(block.pointers[ch], n);
  }
  ResultScale<double> scale(nChannels, peak, run.output, DitherSeed(run.settings));
  BlockReader reader;
  if (!reader.Open(pszPath, iChannel, failure)) {
    ReportCannotLoad(pszPath, failure, sWaveCause);
    return false;
  }
  bool bShort = false;
  BlockFrames<double> frames(nChannels, scale, [&](int nWanted, double* const* ppOut) {
    std::vector<double*> at(ppOut, ppOut + nChannels);
    for (int nGot = 0; nGot < nWanted;) {
      const int n = reader.Next(at.data(), nWanted - nGot);
      if (n <= 0) {
        bShort = true;
        for (int ch = 0; ch < nChannels; ++ch) std::fill(at[ch], at[ch] + (nWanted - nGot), 0.0);
        break;
      }
      nGot += n;
      for (double*& p : at) p += n;
    }
  });
  OutputChoice output = run.output;
  if (!WriteRunFiles(run, envelope, [&](SafeFileWriter* pWriter, std::string& sReason) {
        const bool bOk = pWriter ? WriteSoundTo(*pWriter, output, run.iInputRate, nChannels, nFrames, frames, sReason)
                                 : WriteSound("-", output, run.iInputRate, nChannels, nFrames, frames);
        if (bShort && pWriter) sReason = "the input changed while it was read";
        return bOk && !bShort;
      }))
    return false;
  WarnClipped(scale.Clipped());
  return true;
}

}  // namespace

std::optional<int> RunRhythmStreamed(RhythmRun& run, const ChannelRequest& channel) {
  if (run.sIn == "-" || run.settings.iPasses != 1) return std::nullopt;
  const char* pszPath = run.sIn.c_str();
  std::string sWaveCause;
  if (ForWaveReader(pszPath, channel, sWaveCause)) return std::nullopt;
  SoundFileReader::ReadFailure failure;
  const int nFileChannels = SoundFileReader::Channels(pszPath, failure);
  if (nFileChannels == 0) return std::nullopt;
  const int iChannel = nFileChannels == 1 ? 0
                       : (channel.eUse == ChannelUse::One ? channel.iChannel : SoundFileReader::kAllChannels);
  BlockReader reader;
  if (!reader.Open(pszPath, iChannel, failure)) return std::nullopt;
  const int nChannels = reader.Channels();
  const int iRate = reader.Rate();
  // Each over several channels draws for channel 1 after the whole of channel 0: the length comes first.
  const bool bEach = nChannels > 1 && channel.eUse == ChannelUse::Each;
  SoundFileInfo described;
  if (bEach && !SoundFileReader::ReadInfo(pszPath, described, failure)) return std::nullopt;
  if (run.output.iRate != 0 && run.output.iRate != iRate) return std::nullopt;
  if (run.output.sContainer == "opus" && !SoundFileWriter::IsOpusRate(iRate)) return std::nullopt;
  Planar<double> in(nChannels);
  int nIn = reader.Next(in.pointers.data(), kBlock);
  if (nIn == 0) return std::nullopt;  // no sound: the whole-sound route says so

  SoundMetadata metadata;
  std::string sUnread;
  SoundMetadataIo::Read(pszPath, metadata, sUnread);
  if (nChannels != nFileChannels) metadata.channelMap.clear();  // channels dropped
  FollowInputDepth(DepthOfInput(reader.Info().sSubtype), run.output, run.settings.output);
  run.iInputRate = iRate;
  FollowInputRate(iRate, run.output);
  run.output.pMetadata = &metadata;
  if (!CheckSoundOutput(run.sOut, run.output, iRate, nChannels)) return ecBadInput;

  SeamlessCo envelope(kEnvelopePoints, 0.5);
  std::copy(run.settings.envelope.begin(), run.settings.envelope.end(), envelope.Data());
  double dModFreq = run.settings.fModFreq, dModBand = run.settings.fModBand;
  const AskModulator answerFromOptions = [](double&, double&) { return true; };
  RhythmStreamSetup setup;
  setup.nChannels = nChannels;
  setup.eLink = bEach ? ChannelLink::Each : ChannelLink::All;
  if (bEach) setup.nFrames = described.nFrames;
  setup.dFs = iRate;
  Block modulator;
  if (RhythmCommand::PrepareForStream(iRate, run.settings.input, dModFreq, dModBand, answerFromOptions, nullptr,
                                      GeneratorSeeding::ContinueSequence, setup.params,
                                      modulator) != RhythmOutcome::Done)
    return ecBadInput;

  // The first pass: the stream's values to the spool, frames interleaved.
  ValueSpool spool;
  std::string sFolder;
  if (FileOutcome opened = spool.Open(sFolder); !opened) {
    SaySpoolFailure(sFolder, opened, false);
    return ecBadInput;
  }
  RhythmStream<double> stream(setup, envelope, modulator);
  Planar<float> out(nChannels);
  std::vector<float> interleaved(static_cast<std::size_t>(kBlock) * nChannels);
  const auto spoolOut = [&](int n) {
    for (int f = 0; f < n; ++f)
      for (int ch = 0; ch < nChannels; ++ch) interleaved[static_cast<std::size_t>(f) * nChannels + ch] = out.data[ch][f];
    return spool.Append(interleaved.data(), static_cast<std::size_t>(n) * nChannels);
  };
  for (; nIn > 0; nIn = reader.Next(in.pointers.data(), kBlock)) {
    const int nOut = stream.Process(in.pointers.data(), nIn, out.pointers.data());
    if (FileOutcome put = spoolOut(nOut); !put) {
      SaySpoolFailure(sFolder, put);
      return ecBadInput;
    }
  }
  if (!reader.Finished(failure)) {
    ReportCannotLoad(pszPath, failure, sWaveCause);
    return ecBadInput;
  }
  for (int nOut; (nOut = stream.Finish(out.pointers.data(), kBlock)) > 0;) {
    if (FileOutcome put = spoolOut(nOut); !put) {
      SaySpoolFailure(sFolder, put);
      return ecBadInput;
    }
  }
  const std::int64_t nFrames = stream.FramesIn();
  if (bEach && nFrames != described.nFrames) {
    failure.sText = "it changed while it was read";
    ReportCannotLoad(pszPath, failure, sWaveCause);
    return ecBadInput;
  }
  envelope.SetSeam(stream.Seam());

  // The second: each channel's mean, its peaks before and after the mean's removal, and the output's peak.
  std::vector<double> sums(nChannels), means(nChannels);
  for (int ch = 0; ch < nChannels; ++ch) {
    sums[ch] = stream.Sum(ch);
    means[ch] = sums[ch] / static_cast<double>(nFrames);
  }
  std::vector<bool> residue(nChannels, false);
  std::vector<float> peaksBefore(nChannels, 0.0f), peaksAfter(nChannels, 0.0f);
  std::vector<ResultPeak<float>> peaks(nChannels);
  if (FileOutcome rewound = spool.Rewind(); !rewound) {
    SaySpoolFailure(sFolder, rewound);
    return ecBadInput;
  }
  {
    MeanFreeValues values(spool, means, residue);
    for (std::int64_t i = 0; i < nFrames; i += kBlock) {
      const int n = static_cast<int>(std::min<std::int64_t>(kBlock, nFrames - i));
      if (!values.Next(n, out.pointers.data(), &peaksBefore, &peaksAfter)) {
        SaySpoolFailure(sFolder, values.outcome);
        return ecBadInput;
      }
      for (int ch = 0; ch < nChannels; ++ch) peaks[ch].Add(out.pointers[ch], n);
    }
  }
  ResultPeak<float> peak;
  for (int ch = 0; ch < nChannels; ++ch) {
    residue[ch] = IsMeanResidue(sums[ch], peaksBefore[ch], peaksAfter[ch]);
    if (residue[ch]) continue;
    if (!peaks[ch].bFinite) {
      SayNotFinite();
      return ecBadInput;
    }
    peak.tMax = std::max(peak.tMax, peaks[ch].tMax);
    peak.tMin = std::min(peak.tMin, peaks[ch].tMin);
  }
  ResultScale<float> scale(nChannels, peak, run.output, DitherSeed(run.settings));
  run.output.pMetadata = &metadata;
  if (!scale.IsUsable()) {
    Messages().ShowMessage("Pass 1: the result is all zeros; the sound is left as it was.");
    return WriteKeptSound(run, envelope, pszPath, iChannel, nChannels, nFrames, sWaveCause) ? ecOk : ecBadInput;
  }

  // The third: the values read back once more, the means removed, scaled and written.
  if (FileOutcome rewound = spool.Rewind(); !rewound) {
    SaySpoolFailure(sFolder, rewound);
    return ecBadInput;
  }
  MeanFreeValues values(spool, means, residue);
  bool bReadFailed = false;
  BlockFrames<float> frames(nChannels, scale, [&](int n, float* const* ppOut) {
    if (!values.Next(n, ppOut, nullptr, nullptr)) bReadFailed = true;
  });
  if (!WriteRunFiles(run, envelope, [&](SafeFileWriter* pWriter, std::string& sReason) {
        const bool bOk = pWriter ? WriteSoundTo(*pWriter, run.output, iRate, nChannels, nFrames, frames, sReason)
                                 : WriteSound("-", run.output, iRate, nChannels, nFrames, frames);
        if (bReadFailed && pWriter) sReason = values.outcome.sCause;
        return bOk && !bReadFailed;
      }))
    return ecBadInput;
  WarnClipped(scale.Clipped());
  return ecOk;
}
