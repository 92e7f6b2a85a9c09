#pragma once

#include <sndfile.h>

#include "soundfile/SoundMetadata.h"

namespace SoundMetadataIo {

// The metadata of a file libsndfile has open for reading (of nChannels channels), before any sample is read.
void ReadFrom(SNDFILE* pFile, int nChannels, SoundMetadata& metadata);

// The metadata of the file that io reads (pUser its own); an unreadable one gives none, and false.
bool ReadVirtual(SF_VIRTUAL_IO& io, void* pUser, SoundMetadata& metadata);

}  // namespace SoundMetadataIo
