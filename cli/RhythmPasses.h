#pragma once

#include <memory>
#include <vector>

#include "cli/OutputChoice.h"
#include "cli/ResultFrames.h"
#include "cli/RhythmSettings.h"
#include "cli/SoundInput.h"
#include "rhythm/SeamlessCo.h"

// What the passes of a run leave to be written.
struct RhythmResult {
  // The window's signal holding the last pass's result; or planar doubles, which hold the sound as it was
  // before the last pass when that pass was silent.
  InputSound sound;
  std::vector<std::vector<float>> channels;      // the last pass's full-resolution results, when it gave some
  std::unique_ptr<ResultFrames<float>> pFrames;  // and their samples at the output's depth
  SeamlessCo envelope{kEnvelopePoints, 0.5};     // after the last pass, seam included
};

// Runs the settings' passes over the sound, each on the one before's result: the window's pass on its
// 16-bit signal for as long as a 16-bit result at peak level is what the next pass or the output takes,
// the full-resolution pass otherwise. A silent pass is said and leaves the sound as it was. False after a
// message (a refusal of the command, or a result that is not finite).
bool RunRhythmPasses(const RhythmSettings& settings, const OutputChoice& output, InputSound sound,
                     RhythmResult& result);
// The same without the progress bar on a terminal, for callers whose users see none (the Python module).
bool RunRhythmPassesQuietly(const RhythmSettings& settings, const OutputChoice& output, InputSound sound,
                            RhythmResult& result);
