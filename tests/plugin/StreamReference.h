#pragma once

#include <utility>
#include <vector>

#include "plugin/PluginParameters.h"

// The settings the plugin tests send a host's way, and the core stream's values for them: what every
// format must give, after its reported latency.
namespace streamreference {

constexpr double kFs = 48000;
constexpr int kFrames = 24000;

// The settings under test, as a host sends them.
constexpr float kPeriod = 0.05f, kMaxDelayMs = 20, kTimeDevPct = 30, kMagnDevPct = 40;
constexpr float kModFreq = 300, kModBand = 100, kSeed = 777, kGainDb = -6;
constexpr int kShape = 2;  // sine

// Every parameter's value, by index, for a kind.
std::vector<std::pair<unsigned, double>> Settings(int iKind);

// Values that are 16-bit units exactly, different per channel.
std::vector<std::vector<float>> Input(int nChannels);

// The stream's values for the same settings: seeded, the Frequency kinds' modulator drawn first, the
// stream fed everything at once; scaled back to floats with the output gain. Latency in iLatency; each
// channel holds kFrames - iLatency values.
std::vector<std::vector<float>> Expected(const std::vector<std::vector<float>>& in, int iKind, int& iLatency);

// How many samples of out differ from the expected values delayed by iLatency (zeros before them), and
// the first such frame.
int CountWrong(const std::vector<float>& out, const std::vector<float>& expected, int iLatency, int& iFirst);

}  // namespace streamreference
