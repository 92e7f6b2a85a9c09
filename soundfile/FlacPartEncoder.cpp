/*
 * Runs libFLAC over one part's interleaved samples and gathers the frames in part.frames with
 * their numbers in the whole stream. Encode configures the encoder, and libFLAC hands each
 * finished frame to TakeFrame, which renumbers it and tracks the smallest and largest size.
 * Failures inside the callback come back through EncoderTarget and the encoder's state, and Encode
 * turns them into std::bad_alloc or part.sFailure. The settings are made anew for each part, since
 * finishing an encoder returns them to their defaults.
 */
#include "soundfile/FlacPartEncoder.h"

#include <algorithm>
#include <new>

#include "soundfile/FlacFrameNumber.h"
#include "soundfile/FlacParts.h"

namespace {

constexpr int kCompressionLevel = 5;  // libsndfile's

// What the encoder's output goes to: the part's frames, numbered from the part's first.
struct EncoderTarget {
  FlacPart* pPart;
  std::uint64_t iNextFrame;
  bool bNoMemory = false;  // the frames' room could not grow: no exception crosses libFLAC
};

FLAC__StreamEncoderWriteStatus TakeFrame(const FLAC__StreamEncoder*, const FLAC__byte pBytes[], std::size_t nBytes,
                                         std::uint32_t nSamples, std::uint32_t, void* pTarget) {
  EncoderTarget& target = *static_cast<EncoderTarget*>(pTarget);
  if (nSamples == 0) return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;  // the encoder's own metadata
  FlacPart& part = *target.pPart;
  const std::size_t nBefore = part.frames.size();
  try {
    if (!FlacFrameNumber::AppendRenumbered(pBytes, nBytes, target.iNextFrame++, part.frames))
      return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
  } catch (const std::bad_alloc&) {
    target.bNoMemory = true;
    return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
  }
  // Measured after renumbering, since a longer coded number makes the frame larger than the nBytes
  // libFLAC delivered.
  const std::uint32_t nSize = static_cast<std::uint32_t>(part.frames.size() - nBefore);
  part.uMinFrame = std::min(part.uMinFrame, nSize);
  part.uMaxFrame = std::max(part.uMaxFrame, nSize);
  return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

}  // namespace

FlacPartEncoder::FlacPartEncoder() : m_pEncoder(FLAC__stream_encoder_new()) {}

FlacPartEncoder::~FlacPartEncoder() {
  if (m_pEncoder) FLAC__stream_encoder_delete(m_pEncoder);
}

void FlacPartEncoder::Encode(const SoundFileLayout& layout, std::int64_t nPartFrames, FlacPart& part) {
  part.frames.clear();
  // Starts at the maximum so that the first frame's size replaces it.
  part.uMinFrame = std::numeric_limits<std::uint32_t>::max();
  part.uMaxFrame = 0;
  if (!m_pEncoder) throw std::bad_alloc();  // all that making one can fail on
  FLAC__StreamEncoder* e = m_pEncoder;
  FLAC__stream_encoder_set_channels(e, static_cast<std::uint32_t>(layout.nChannels));
  FLAC__stream_encoder_set_bits_per_sample(e, layout.eDepth == SampleDepth::Pcm16 ? 16 : 24);
  FLAC__stream_encoder_set_sample_rate(e, static_cast<std::uint32_t>(layout.iRate));
  FLAC__stream_encoder_set_compression_level(e, kCompressionLevel);
  // Each part before this one holds nPartFrames / kBlockFrames FLAC frames. With 131072 sample
  // frames a part that is 32, so part 3 starts at number 96; nPartFrames must be a multiple of the
  // block for this to hold.
  EncoderTarget target{&part, static_cast<std::uint64_t>(part.iPart * (nPartFrames / FlacParts::kBlockFrames))};
  const auto bOutOfMemory = [&] {
    return target.bNoMemory || FLAC__stream_encoder_get_state(e) == FLAC__STREAM_ENCODER_MEMORY_ALLOCATION_ERROR;
  };
  if (FLAC__stream_encoder_init_stream(e, TakeFrame, nullptr, nullptr, nullptr, &target) !=
      FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
    if (bOutOfMemory()) throw std::bad_alloc();
    part.sFailure = "the FLAC encoder does not take this layout";
    return;
  }
  // Asked after init, when libFLAC has settled the block size. Another size would make the
  // numbering above wrong, so nothing is encoded then.
  const bool bBlock = FLAC__stream_encoder_get_blocksize(e) == static_cast<unsigned>(FlacParts::kBlockFrames);
  const bool bOk = bBlock && FLAC__stream_encoder_process_interleaved(e, part.samples.data(),
                                                                      static_cast<std::uint32_t>(part.nFrames));
  // Taken before finish, which resets the encoder's state and with it the sign of a failed
  // allocation.
  const bool bNoMemory = !bOk && bOutOfMemory();
  // Called even after a failure, so that the encoder can be initialised again for the next part.
  // It also flushes the last, possibly short block through TakeFrame, which can still run out of
  // memory here.
  const bool bFinished = FLAC__stream_encoder_finish(e);
  if (bNoMemory || (!bFinished && target.bNoMemory)) throw std::bad_alloc();
  if (!bFinished || !bOk)
    part.sFailure = bBlock ? "the FLAC encoder failed" : "the FLAC encoder's block size is not libsndfile's";
}
