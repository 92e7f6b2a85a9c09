/*
 * Carries a sound file's descriptive data from an input to an output through libsndfile commands.
 * Read and ReadVirtual open a source and hand it to ReadFrom, which fills the metadata;
 * ScalePositions may then adjust it, and Apply sets it on the output. The fixed-size records
 * travel as raw bytes, so Bytes and FromBytes must agree on the same record type, and an empty
 * vector stands for a record that was absent.
 */
#include "soundfile/SoundMetadata.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

#include "platform/InputFile.h"
#include "soundfile/SoundMetadataOpen.h"
#include "soundfile/SoundMetadataWrite.h"

namespace {

template <class Record>
std::vector<unsigned char> Bytes(const Record& record) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(&record);
  return std::vector<unsigned char>(p, p + sizeof record);
}

template <class Record>
bool FromBytes(const std::vector<unsigned char>& bytes, Record& record) {
  // The size test also turns away the empty vector, which is how callers skip a record the input
  // did not have.
  if (bytes.size() != sizeof record) return false;
  std::memcpy(&record, bytes.data(), sizeof record);
  return true;
}

std::uint32_t Scaled(std::uint32_t u, double dRatio) {
  // Rounds to the nearest and stops at the 32-bit maximum instead of wrapping: 48000 at ratio 0.5
  // gives 24000, while 4000000000 at ratio 2 gives 4294967295.
  const double d = std::round(u * dRatio);
  return d >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(d);
}

}  // namespace

namespace SoundMetadataIo {

bool Read(const char* pszPath, SoundMetadata& metadata, std::string& sReason) {
  metadata = SoundMetadata();
  struct stat st;
  const int iFd = OpenInputFile(pszPath, st, sReason);  // a pipe could hang, and the reader refuses it
  if (iFd < 0) return false;
  SF_INFO info{};
  // SF_FALSE leaves the descriptor with this function, so both the failure path and the normal one
  // close it here, the latter after sf_close.
  SNDFILE* pFile = sf_open_fd(iFd, SFM_READ, &info, SF_FALSE);
  if (!pFile) {
    // With no handle to ask, the null argument fetches the error of the failed open.
    sReason = sf_strerror(nullptr);
    close(iFd);
    return false;
  }
  ReadFrom(pFile, info.channels, metadata);
  sf_close(pFile);
  close(iFd);
  return true;
}

void ReadFrom(SNDFILE* pFile, int nChannels, SoundMetadata& metadata) {
  metadata = SoundMetadata();
  std::vector<int> map(static_cast<std::size_t>(nChannels));
  if (nChannels > 0 &&
      sf_command(pFile, SFC_GET_CHANNEL_MAP_INFO, map.data(), static_cast<int>(sizeof(int) * map.size())) == SF_TRUE)
    metadata.channelMap = std::move(map);
  for (int iKind = SF_STR_FIRST; iKind <= SF_STR_LAST; ++iKind)
    if (const char* psz = sf_get_string(pFile, iKind); psz && *psz) metadata.strings.emplace_back(iKind, psz);
  SF_BROADCAST_INFO broadcast{};
  if (sf_command(pFile, SFC_GET_BROADCAST_INFO, &broadcast, sizeof broadcast) == SF_TRUE)
    metadata.broadcast = Bytes(broadcast);
  SF_CUES cues{};
  // A cue record with no points counts as none, so an empty one is not passed on.
  if (sf_command(pFile, SFC_GET_CUE, &cues, sizeof cues) == SF_TRUE && cues.cue_count > 0) metadata.cues = Bytes(cues);
  SF_INSTRUMENT instrument{};
  if (sf_command(pFile, SFC_GET_INSTRUMENT, &instrument, sizeof instrument) == SF_TRUE)
    metadata.instrument = Bytes(instrument);
}

bool ReadVirtual(SF_VIRTUAL_IO& io, void* pUser, SoundMetadata& metadata) {
  metadata = SoundMetadata();
  // libsndfile wants the format field zero when it opens for reading, hence the cleared record.
  SF_INFO info{};
  SNDFILE* pFile = sf_open_virtual(&io, SFM_READ, &info, pUser);
  if (!pFile) return false;
  ReadFrom(pFile, info.channels, metadata);
  sf_close(pFile);
  return true;
}

void ScalePositions(SoundMetadata& metadata, double dRatio) {
  SF_CUES cues{};
  if (FromBytes(metadata.cues, cues)) {
    // The count comes from the file, while the record has room for 100 points; the second bound
    // keeps the loop inside the array, as 16 does for the loops below.
    for (std::uint32_t k = 0; k < cues.cue_count && k < 100; ++k) {
      cues.cue_points[k].position = Scaled(cues.cue_points[k].position, dRatio);
      cues.cue_points[k].sample_offset = Scaled(cues.cue_points[k].sample_offset, dRatio);
    }
    metadata.cues = Bytes(cues);
  }
  SF_INSTRUMENT instrument{};
  if (FromBytes(metadata.instrument, instrument)) {
    for (int k = 0; k < instrument.loop_count && k < 16; ++k) {
      instrument.loops[k].start = Scaled(instrument.loops[k].start, dRatio);
      instrument.loops[k].end = Scaled(instrument.loops[k].end, dRatio);
    }
    metadata.instrument = Bytes(instrument);
  }
}

void Apply(SNDFILE* pFile, int nChannels, const SoundMetadata& metadata) {
  if (static_cast<int>(metadata.channelMap.size()) == nChannels) {
    // sf_command takes a non-const pointer, so it gets a copy of the map.
    std::vector<int> map = metadata.channelMap;
    sf_command(pFile, SFC_SET_CHANNEL_MAP_INFO, map.data(), static_cast<int>(sizeof(int) * map.size()));
  }
  for (const auto& [iKind, sText] : metadata.strings) sf_set_string(pFile, iKind, sText.c_str());
  SF_BROADCAST_INFO broadcast{};
  if (FromBytes(metadata.broadcast, broadcast))
    sf_command(pFile, SFC_SET_BROADCAST_INFO, &broadcast, sizeof broadcast);
  SF_CUES cues{};
  if (FromBytes(metadata.cues, cues)) sf_command(pFile, SFC_SET_CUE, &cues, sizeof cues);
  SF_INSTRUMENT instrument{};
  if (FromBytes(metadata.instrument, instrument)) sf_command(pFile, SFC_SET_INSTRUMENT, &instrument, sizeof instrument);
}

}  // namespace SoundMetadataIo
