#pragma once

#include <cstdint>
#include <string>

#include "cli/OutputChoice.h"

class FrameSource;
class SafeFileWriter;

// Writes a sound of nChannels × nFrames from frames to sOut, a path or "-" for standard output. A mono
// 16-bit WAV goes through the window's writer (its 44-byte header), anything else through libsndfile.
// Either way the file is made through the safe writer, so that a failure leaves an existing file as it
// was. A failure is reported ("Can not create NAME", with libsndfile's reason where it has one) and
// gives false.
bool WriteSound(const std::string& sOut, const OutputChoice& choice, int iRate, int nChannels, std::int64_t nFrames,
                FrameSource& frames);

// The same file into an open writer that the caller finishes and commits (a file, never standard
// output). False on a failure, with libsndfile's reason in sReason when it gave one; no message.
bool WriteSoundTo(SafeFileWriter& writer, const OutputChoice& choice, int iRate, int nChannels,
                  std::int64_t nFrames, FrameSource& frames, std::string& sReason);

// Whether the output can be written as chosen (container, depth, rate, channels), before any work is done;
// false after "Can not create NAME" with the reason.
bool CheckSoundOutput(const std::string& sOut, const OutputChoice& choice, int iRate, int nChannels);

// "Warning: N samples clipped" on stderr when N is not 0.
void WarnClipped(std::int64_t nClipped);
