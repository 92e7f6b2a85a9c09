#pragma once

#include <sndfile.h>

#include "soundfile/SoundMetadata.h"

namespace SoundMetadataIo {

// The metadata onto a file open for writing, before any sample is written: the channel map when the
// channels are the map's, and whatever else the format holds; anything it cannot hold is left out.
void Apply(SNDFILE* pFile, int nChannels, const SoundMetadata& metadata);

}  // namespace SoundMetadataIo
