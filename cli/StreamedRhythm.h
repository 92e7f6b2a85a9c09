#pragma once

#include <optional>

#include "cli/ChannelRequest.h"
#include "cli/RhythmRun.h"

// The rhythm subcommand over a sound that is never held whole: the input read in blocks and run through
// the stream, its values spooled to a temporary file, then read back to remove each channel's mean, find
// the one peak and write the output in blocks. The same bytes as the whole-sound route. Taken for a file
// that libsndfile reads (not the WAV reader's, whose results are the window's), its channels linked, each
// on its own or one kept, resampled in blocks for another rate; nullopt otherwise, and for a file it
// cannot open, so that the caller's whole-sound route runs (and tells why). Else the exit status, after
// the messages.
std::optional<int> RunRhythmStreamed(RhythmRun& run, const ChannelRequest& channel);

class StdinSpool;

// The same over standard input, whose head the spool holds: read once as a stream, never whole in a
// temporary file (unless a pass turns out silent). nullopt, the spool holding all that was read, for an
// input the stream does not take: one the window's WAV reader may take, one libsndfile does not know or
// holds no sound, or several channels each on their own; the routes over a file then read it.
std::optional<int> RunRhythmStreamedStdin(RhythmRun& run, const ChannelRequest& channel, StdinSpool& spool);
