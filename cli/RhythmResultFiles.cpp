#include "cli/RhythmResultFiles.h"

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <system_error>

#include "cli/PendingFiles.h"
#include "cli/Resample.h"
#include "cli/RhythmPreset.h"
#include "cli/SoundFiles.h"
#include "cli/SoundOutput.h"
#include "platform/ReplacedFilePages.h"
#include "platform/SafeFileWriter.h"
#include "signal/WaveSignal.h"
#include "soundfile/SoundMetadata.h"
#include "threads/ThreadStart.h"

namespace {

constexpr std::int64_t kDropPagesFrom = 8 << 20;  // bytes of a replaced sound

// The sound the result holds: the window's signal, the last pass's samples, or the sound as it was when
// the last pass was silent.
class ResultSound {
 public:
  ResultSound(const RhythmRun& run, RhythmResult& result) : m_Output(run.output), m_Result(result) {
    m_Output.pMetadata = &result.sound.metadata;
    PlanarSound& planar = result.sound.planar;
    m_iRate = planar.iRate;
    m_nFrames = planar.Frames();
    if (result.pFrames) {
      m_iRate = result.iRate;
      m_nFrames = static_cast<std::int64_t>(result.channels[0].size());
    } else if (!result.sound.pSignal) {  // the sound as it was, at the output's rate
      if (m_Output.iRate != 0 && ResampleChannels(planar.channels, planar.iRate, m_Output.iRate, run.settings.input.iThreads,
                                                   m_sFailure)) {
        m_iRate = planar.iRate = m_Output.iRate;
        m_nFrames = planar.Frames();
      }
      std::vector<const double*> channels;
      for (const std::vector<double>& channel : planar.channels) channels.push_back(channel.data());
      m_pKept = std::make_unique<ResultFrames<double>>(channels, m_nFrames, run.output, DitherSeed(run.settings));
    }
    // Cue points and loops stay on their samples.
    const int iInputRate = result.sound.pSignal ? result.sound.pSignal->GetSampleRate() : run.iInputRate;
    if (iInputRate > 0 && m_iRate != iInputRate)
      SoundMetadataIo::ScalePositions(result.sound.metadata, static_cast<double>(m_iRate) / iInputRate);
  }

  // To a file's writer, or to standard output (after its own message on a failure) when there is none.
  bool Put(SafeFileWriter* pWriter, std::string& sReason) {
    if (WaveSignal* pSignal = m_Result.sound.pSignal.get())
      return pWriter ? pSignal->SaveTo(*pWriter) : SaveSound("-", *pSignal);
    if (!m_sFailure.empty()) {
      sReason = m_sFailure;
      return false;
    }
    const int nChannels = m_Result.sound.planar.Channels();
    FrameSource& frames = m_pKept ? static_cast<FrameSource&>(*m_pKept) : *m_Result.pFrames;
    if (pWriter) return WriteSoundTo(*pWriter, m_Output, m_iRate, nChannels, m_nFrames, frames, sReason);
    return WriteSound("-", m_Output, m_iRate, nChannels, m_nFrames, frames);
  }

  std::int64_t Clipped() const {
    if (m_Result.sound.pSignal) return 0;
    return m_pKept ? m_pKept->Clipped() : m_Result.pFrames->Clipped();
  }

 private:
  OutputChoice m_Output;
  RhythmResult& m_Result;
  std::unique_ptr<ResultFrames<double>> m_pKept;
  int m_iRate = 0;
  std::int64_t m_nFrames = 0;
  std::string m_sFailure;  // why the kept sound could not be resampled
};

}  // namespace

bool WriteRunFiles(const RhythmRun& run, const SeamlessCo& envelope, const PutSound& put) {
  PendingFiles files;
  // In the order their failures are told: the sound, the envelope, the preset.
  const bool bToStdout = run.sOut == "-";
  // A large sound replaced: its cached pages go while the new one is written, not in the rename.
  SmallStackThread oldPagesGone;
  if (!bToStdout && FreedWhenReplaced(run.sOut, kDropPagesFrom)) {
    try {
      oldPagesGone = SmallStackThread([sOut = run.sOut] { DropCachedPages(sOut); });
    } catch (const std::system_error&) {  // no thread to be had: the rename frees them
    } catch (const std::bad_alloc&) {
    }
  }
  if (!bToStdout &&
      !files.Add(run.sOut, [&](SafeFileWriter& writer, std::string& sReason) { return put(&writer, sReason); }))
    return false;
  if (!run.sEnvelopeFile.empty() && !files.Add(run.sEnvelopeFile, [&](SafeFileWriter& writer, std::string&) {
        return envelope.SaveTo(writer);
      }))
    return false;
  if (!run.sPresetFile.empty() && !files.Add(run.sPresetFile, [&](SafeFileWriter& writer, std::string&) {
        const std::string sText = PresetText(run.settings);
        return writer.Write(sText.data(), sText.size());
      }))
    return false;
  std::string sUnused;
  if (bToStdout && !put(nullptr, sUnused)) return false;
  oldPagesGone.Join();
  return files.Commit();
}

bool WriteRhythmResult(const RhythmRun& run, RhythmResult& result) {
  ResultSound sound(run, result);
  if (!WriteRunFiles(run, result.envelope,
                     [&](SafeFileWriter* pWriter, std::string& sReason) { return sound.Put(pWriter, sReason); }))
    return false;
  WarnClipped(sound.Clipped());
  return true;
}
