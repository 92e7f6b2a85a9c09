#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The sound as it was at one moment: its samples and rate. A sound too large for the history is kept
// by size only (bKept false): no step that needs it can stay in the history.
struct TSoundSnapshot {
  std::vector<std::int16_t> samples;
  int iRate = 0;
  std::size_t uBytes = 0;  // the samples' size, kept or not
  bool bKept = true;
};

// The envelope as it was: every point, the seam included.
using TEnvelopeSnapshot = std::vector<double>;

// One state of what the history restores. Snapshots are shared by the states that hold the same thing,
// so a state is told from another by its pointers; a null sound is the state without a sound.
struct TWindowState {
  std::shared_ptr<const TSoundSnapshot> pSound;
  std::shared_ptr<const TEnvelopeSnapshot> pEnvelope;
};
