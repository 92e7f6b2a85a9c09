#pragma once

#include <optional>

#include "cli/ChannelRequest.h"
#include "cli/RhythmRun.h"

class StdinSpool;

// The rhythm subcommand over a file the WAV reader takes, without holding the sound: its 16-bit samples
// read in blocks through the stream, the values spooled to a temporary file and read back for the
// window's whole-sound steps (each pass's mean removed, the peak made 32767, truncated to 16 bits), the
// 16-bit result spooled for the next pass; the passes that run at full resolution (the last one for an
// output other than the window's, every one without normalisation) as for any other input. The same
// bytes as holding the sound, also resampled in blocks for another rate. nullopt for a file the WAV
// reader does not take or cannot open, so that the caller's whole-sound route runs (and tells why). Else
// the exit status, after the messages.
// With pGrowing, the input is standard input whose head the spool holds: the run reads the rest from the
// pipe where the header and the output allow (nullopt otherwise, the spool as it was).
std::optional<int> RunRhythmStreamedWindow(RhythmRun& run, const ChannelRequest& channel,
                                           StdinSpool* pGrowing = nullptr);
