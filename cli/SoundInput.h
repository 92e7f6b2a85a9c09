#pragma once

#include <memory>
#include <string>

#include "cli/ChannelRequest.h"
#include "soundfile/PlanarSound.h"
#include "soundfile/SoundFileReader.h"

class TConsoleMessages;
class WaveSignal;

// A sound read for a subcommand: files the WAV reader takes (with a channel it can pick, or one channel
// only) go through it into the window's 16-bit signal, so that their results stay the window's; everything
// else goes through libsndfile into planar doubles at full resolution, one channel kept or all of them. A
// one-channel file gives its channel whatever is asked.
struct InputSound {
  std::unique_ptr<WaveSignal> pSignal;  // when the WAV reader read the file
  PlanarSound planar;                   // otherwise
};

// sIn is a path or "-" (standard input). False after a message: the WAV reader's own, or "Can not load
// NAME: <libsndfile's reason>".
bool LoadInputSound(const std::string& sIn, TConsoleMessages& messages, const ChannelRequest& request,
                    InputSound& sound);

// The window's 16-bit samples as planar doubles (one channel, integer values).
PlanarSound PlanarFromSignal(WaveSignal& signal);

// "Can not load NAME" with its cause: the reader's, unless libsndfile only knew no such format and the
// WAV reader found a plainer cause (sWaveCause, "not a WAV file").
void ReportCannotLoad(const char* pszPath, const SoundFileReader::ReadFailure& failure, const std::string& sWaveCause);
