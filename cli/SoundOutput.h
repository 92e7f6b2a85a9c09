#pragma once

#include <cstdint>
#include <string>

#include "cli/OutputChoice.h"

class FrameSource;

// Writes a sound of nChannels × nFrames from frames to sOut, a path or "-" for standard output. A mono
// 16-bit WAV goes through the window's writer (its 44-byte header), anything else through libsndfile.
// Either way the file is made through the safe writer, so that a failure leaves an existing file as it
// was. A failure is reported ("Can not create NAME", with libsndfile's reason where it has one) and
// gives false.
bool WriteSound(const std::string& sOut, const OutputChoice& choice, int iRate, int nChannels, std::int64_t nFrames,
                FrameSource& frames);

// "Warning: N samples clipped" on stderr when N is not 0.
void WarnClipped(std::int64_t nClipped);
