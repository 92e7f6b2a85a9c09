#pragma once

#include <string>
#include <utility>
#include <vector>

// What a sound file says beside its samples, as far as libsndfile carries it: the channel map, the text
// tags, the broadcast (bext) information, the cue points and the instrument chunk with its loops. The
// last three are held as libsndfile's own records, unread, so that they pass from file to file unchanged.
struct SoundMetadata {
  std::vector<int> channelMap;                        // one position per channel; empty: none given
  std::vector<std::pair<int, std::string>> strings;  // libsndfile's string kind and the text
  std::vector<unsigned char> broadcast, cues, instrument;  // empty: none

  bool IsEmpty() const {
    return channelMap.empty() && strings.empty() && broadcast.empty() && cues.empty() && instrument.empty();
  }
};

namespace SoundMetadataIo {

// The metadata of the file at pszPath; an unreadable file gives none, and false with libsndfile's reason.
bool Read(const char* pszPath, SoundMetadata& metadata, std::string& sReason);

// The cue points' and loops' sample positions times dRatio, for a sound resampled by that ratio.
void ScalePositions(SoundMetadata& metadata, double dRatio);

}  // namespace SoundMetadataIo
