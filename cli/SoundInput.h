#pragma once

#include <memory>
#include <string>

#include "cli/ChannelRequest.h"
#include "soundfile/PlanarSound.h"
#include "soundfile/SoundFileInfo.h"
#include "soundfile/SoundFileReader.h"
#include "soundfile/SoundMetadata.h"

class TConsoleMessages;
class WaveSignal;

// A sound read for a subcommand: files the WAV reader takes (with a channel it can pick, or one channel
// only) go through it into the window's 16-bit signal, so that their results stay the window's; everything
// else goes through libsndfile into planar doubles at full resolution, one channel kept or all of them. A
// one-channel file gives its channel whatever is asked.
struct InputSound {
  std::unique_ptr<WaveSignal> pSignal;  // when the WAV reader read the file
  PlanarSound planar;                   // otherwise
  std::string sSubtype = "pcm16";       // the file's sample coding, in SoundFileInfo's words
  SoundMetadata metadata;               // its channel map and tags, to be carried to the output
};

// sIn is a path or "-" (standard input). False after a message: the WAV reader's own, or "Can not load
// NAME: <libsndfile's reason>".
bool LoadInputSound(const std::string& sIn, TConsoleMessages& messages, const ChannelRequest& request,
                    InputSound& sound);

// Whether the WAV reader takes the file and can keep the channel asked for: it picks left or right of a
// two-channel file, and the first channel of any other. sWaveCause: why it does not take it, if it says.
bool ForWaveReader(const char* pszPath, const ChannelRequest& request, std::string& sWaveCause);

// The window's 16-bit samples as planar doubles (one channel, integer values).
PlanarSound PlanarFromSignal(WaveSignal& signal);

// "Can not load NAME" with its cause: the reader's; when libsndfile only knows no such format, "format not
// recognised", or the WAV reader's cause (sWaveCause, "not a WAV file") for a file whose header claims to be
// WAV.
void ReportCannotLoad(const char* pszPath, const SoundFileReader::ReadFailure& failure, const std::string& sWaveCause);
