#pragma once

#include <array>
#include <cstdint>

#include "plugin/PluginParameters.h"

// The envelope the plugin holds: 369 editable points and the seam.
inline constexpr int kPluginEnvelopePoints = 369;
using EnvelopePoints = std::array<double, kPluginEnvelopePoints + 1>;

// Everything an engine is made from, copied out of the plugin's live settings.
struct EngineSettings {
  std::array<float, ppCount> values{};
  EnvelopePoints envelope{};  // played when the shape is kShapeFromFile
  double dFs = 48000;
  int nChannels = 1;
  double dBpm = 120;             // the host's tempo when made, for the synced period
  std::uint64_t uGeneration = 0;  // which change of the settings this is
};
