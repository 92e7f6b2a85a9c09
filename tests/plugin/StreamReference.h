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

// A stream's settings, the host's way (sync off), with what the tests vary.
struct StreamSettings {
  int iKind = 2;
  float fPeriod = kPeriod, fMaxDelayMs = kMaxDelayMs, fTimeDevPct = kTimeDevPct, fMagnDevPct = kMagnDevPct;
  float fModFreq = kModFreq, fModBand = kModBand, fSeed = kSeed, fGainDb = kGainDb;
  int iShape = kShape;         // kShapeFromFile: points
  std::vector<double> points;  // 370 values, the seam last
  // The host's grid (sync on): grid timing, the first period begun dElapsed seconds before the first
  // frame, and new periods at frames (counted from the stream's first frame).
  bool bGrid = false;
  double dElapsed = 0;
  std::vector<std::pair<int, double>> periodChanges;
};

// Every parameter's value, by index, for the settings (sync off).
std::vector<std::pair<unsigned, double>> HostValues(const StreamSettings& s);
// Every parameter's value, by index, for a kind.
std::vector<std::pair<unsigned, double>> Settings(int iKind);

// Values that are 16-bit units exactly, different per channel.
std::vector<std::vector<float>> Input(int nChannels, int nFrames = kFrames);

// What a plugin with these settings gives for in[iFrom ...]: a fresh stream seeded, the Frequency kinds'
// modulator drawn first, its values scaled back to floats with the output gain, after Latency zeros.
// Each channel holds as many frames as in from iFrom.
std::vector<std::vector<float>> PluginOutput(const std::vector<std::vector<float>>& in, const StreamSettings& s,
                                             int iFrom, int& iLatency);

// The stream's values for the settings of a kind without the latency's zeros (kFrames - iLatency each).
std::vector<std::vector<float>> Expected(const std::vector<std::vector<float>>& in, int iKind, int& iLatency);

// How many samples of out differ from the expected values delayed by iLatency (zeros before them), and
// the first such frame.
int CountWrong(const std::vector<float>& out, const std::vector<float>& expected, int iLatency, int& iFirst);

// How many of out[iFrom, iTo) differ from want[iFrom - iWantAt, ...), and the first such frame.
int CountDiffering(const std::vector<float>& out, const std::vector<float>& want, int iFrom, int iTo, int iWantAt,
                   int& iFirst);

}  // namespace streamreference
