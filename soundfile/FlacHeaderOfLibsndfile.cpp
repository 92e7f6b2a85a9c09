/*
 * Has libsndfile write a tiny FLAC file into memory and keeps the bytes ahead of its first audio
 * frame. The callbacks from MemoryIo share one Memory, passed as their user pointer, which holds
 * the bytes and the position. Make opens the file, applies the metadata, writes a frame and
 * closes, then steps through the metadata blocks to find where they end. The header is assigned
 * only when all of this succeeds; otherwise sReason is set.
 */
#include "soundfile/FlacHeaderOfLibsndfile.h"

#include <sndfile.h>

#include <cstring>

#include "soundfile/SoundMetadataWrite.h"

namespace {

struct Memory {
  std::vector<std::uint8_t> bytes;
  sf_count_t iPos = 0;
};

SF_VIRTUAL_IO MemoryIo() {
  SF_VIRTUAL_IO io{};
  io.get_filelen = [](void* p) -> sf_count_t {
    return static_cast<sf_count_t>(static_cast<Memory*>(p)->bytes.size());
  };
  io.seek = [](sf_count_t iOffset, int iWhence, void* p) -> sf_count_t {
    Memory& m = *static_cast<Memory*>(p);
    const sf_count_t nSize = static_cast<sf_count_t>(m.bytes.size());
    const sf_count_t iBase = iWhence == SEEK_SET ? 0 : (iWhence == SEEK_CUR ? m.iPos : nSize);
    if (iBase + iOffset < 0) return -1;
    // The position may lie past the end: a read there gives 0, and a write fills the gap with
    // zeros through resize.
    m.iPos = iBase + iOffset;
    return m.iPos;
  };
  io.read = [](void* pData, sf_count_t n, void* p) -> sf_count_t {
    Memory& m = *static_cast<Memory*>(p);
    const sf_count_t nSize = static_cast<sf_count_t>(m.bytes.size());
    const sf_count_t nRead = m.iPos >= nSize ? 0 : (n < nSize - m.iPos ? n : nSize - m.iPos);
    if (nRead > 0) std::memcpy(pData, m.bytes.data() + m.iPos, static_cast<std::size_t>(nRead));
    m.iPos += nRead;
    return nRead;
  };
  io.write = [](const void* pData, sf_count_t n, void* p) -> sf_count_t {
    Memory& m = *static_cast<Memory*>(p);
    // The vector only grows, so a write after seeking back replaces bytes in place and keeps what
    // follows.
    if (static_cast<std::size_t>(m.iPos + n) > m.bytes.size()) m.bytes.resize(static_cast<std::size_t>(m.iPos + n));
    std::memcpy(m.bytes.data() + m.iPos, pData, static_cast<std::size_t>(n));
    m.iPos += n;
    return n;
  };
  io.tell = [](void* p) -> sf_count_t { return static_cast<Memory*>(p)->iPos; };
  return io;
}

}  // namespace

namespace FlacHeaderOfLibsndfile {

bool Make(const SoundFileLayout& layout, std::vector<std::uint8_t>& header, std::string& sReason) {
  SF_INFO info{};
  info.samplerate = layout.iRate;
  info.channels = layout.nChannels;
  info.format = SF_FORMAT_FLAC | (layout.eDepth == SampleDepth::Pcm16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_24);
  Memory memory;
  SF_VIRTUAL_IO io = MemoryIo();
  SNDFILE* pFile = sf_open_virtual(&io, SFM_WRITE, &info, &memory);
  if (!pFile) {
    sReason = sf_strerror(nullptr);
    return false;
  }
  // Applied before any audio is written, because FLAC stores its metadata ahead of the frames.
  if (layout.pMetadata) SoundMetadataIo::Apply(pFile, layout.nChannels, *layout.pMetadata);
  const std::vector<int> silence(static_cast<std::size_t>(layout.nChannels), 0);
  const bool bWritten = sf_writef_int(pFile, silence.data(), 1) == 1;
  // sf_close stands first in the condition so that the handle is released even when the write
  // failed. The bytes are examined only after it, once the encoder has put out everything.
  if (sf_close(pFile) != 0 || !bWritten) {
    sReason = "libsndfile could not begin the FLAC stream";
    return false;
  }
  // The metadata blocks, each with its type (high bit: the last) and 24-bit length, up to the first frame.
  const std::vector<std::uint8_t>& b = memory.bytes;
  // Starts behind the four bytes of "fLaC". A first block of length 34 moves i from 4 to 4 + 4 +
  // 34 = 42, the least size accepted below.
  std::size_t i = 4;
  bool bLast = false;
  while (!bLast && i + 4 <= b.size()) {
    bLast = (b[i] & 0x80) != 0;
    i += 4 + (std::size_t{b[i + 1]} << 16 | std::size_t{b[i + 2]} << 8 | b[i + 3]);
  }
  // The size test comes first and keeps the reads after it in range. The last two catch a chain of
  // blocks that stops without a final one and a final block that runs past the end.
  if (b.size() < 42 || std::memcmp(b.data(), "fLaC", 4) != 0 || (b[4] & 0x7F) != 0 || !bLast || i > b.size()) {
    sReason = "libsndfile's FLAC stream begins in an unknown way";
    return false;
  }
  header.assign(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(i));
  return true;
}

}  // namespace FlacHeaderOfLibsndfile
