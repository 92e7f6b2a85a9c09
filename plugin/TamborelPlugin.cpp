// The DPF plugin class: parameters and states to the live settings, engines from the switch, the host's
// transport to the synced stream, the engine's latency to the host.
#include <cmath>
#include <cstring>

#include "DistrhoPlugin.hpp"
#include "plugin/EngineSwitch.h"
#include "plugin/EnvelopeState.h"
#include "plugin/PluginSettings.h"
#include "plugin/TransportFollower.h"
#include "rhythm/EnvelopeShapes.h"

START_NAMESPACE_DISTRHO

namespace {

const char* const kKindNames[6] = {"Amplitude", "Detonation", "Amp+Det", "Distortion", "Frequency", "Amp+Freq"};

// The states, in the order a session restores them: the file first, so that the points saved with the
// session have the last word even when the file has changed since.
enum PluginState : uint32_t { psEnvelopeFile = 0, psEnvelopePoints, psCount };
const char* const kStateKeys[psCount] = {"envelope_file", "envelope_points"};

class TamborelPlugin : public Plugin {
 public:
  TamborelPlugin()
      : Plugin(ppCount, 0, psCount), m_switch(m_settings, DISTRHO_PLUGIN_NUM_INPUTS, getSampleRate()) {
    setLatency(static_cast<uint32_t>(m_switch.InPlace().Latency()));
  }

 protected:
  const char* getLabel() const override { return "TamborelRhythm"; }
  const char* getDescription() const override { return "Imposes a rhythm: gain, time shift or distortion by an envelope."; }
  const char* getMaker() const override { return "Tamborel"; }
  const char* getLicense() const override { return "MIT"; }
  uint32_t getVersion() const override { return d_version(1, 2, 0); }
  int64_t getUniqueId() const override { return d_cconst('T', 'm', 'b', DISTRHO_PLUGIN_NUM_INPUTS == 1 ? 'M' : 'S'); }

  void initParameter(uint32_t index, Parameter& parameter) override {
    const PluginParameterInfo& info = kPluginParameters[index];
    parameter.hints = kParameterIsAutomatable | (info.bInteger ? kParameterIsInteger : 0);
    if (index == ppSync) parameter.hints |= kParameterIsBoolean;
    parameter.symbol = info.pszSymbol;
    parameter.name = info.pszName;
    parameter.unit = info.pszUnit;
    parameter.ranges.min = info.fMin;
    parameter.ranges.max = info.fMax;
    parameter.ranges.def = info.fDefault;
    if (index == ppKind) Enumerate(parameter, 6, [](int i) { return kKindNames[i]; });
    if (index == ppNote) Enumerate(parameter, 18, [](int i) { return kNoteValues[i].pszName; });
    if (index == ppShape)
      Enumerate(parameter, kShapeFromFile + 1,
                [](int i) { return i == kShapeFromFile ? "from file" : kEnvelopeShapes[i].pszName; });
  }

  void initState(uint32_t index, State& state) override {
    state.key = kStateKeys[index];
    if (index == psEnvelopeFile) {
      state.hints = kStateIsFilenamePath;
      state.label = "Envelope file";
      state.description = "A block file (.env) or a preset written by tamborel-cli --write-preset";
    } else {
      state.hints = kStateIsOnlyForDSP;
      state.label = "Envelope points";
      state.defaultValue = EnvelopeText(m_settings.Envelope()).c_str();
    }
  }

  String getState(const char* key) const override {
    if (std::strcmp(key, kStateKeys[psEnvelopeFile]) == 0) return String(m_settings.EnvelopeFile().c_str());
    if (std::strcmp(key, kStateKeys[psEnvelopePoints]) == 0) return String(EnvelopeText(m_settings.Envelope()).c_str());
    return String();
  }

  // The host's main or worker thread: files are read here, never on the audio thread. A file or text
  // that does not hold an envelope leaves the one in place.
  void setState(const char* key, const char* value) override {
    EnvelopePoints points{};
    std::string sFile = m_settings.EnvelopeFile();
    if (std::strcmp(key, kStateKeys[psEnvelopeFile]) == 0) {
      std::string sError;
      if (!*value || !EnvelopeFromFile(value, points, sError)) return;
      sFile = value;
    } else if (std::strcmp(key, kStateKeys[psEnvelopePoints]) == 0) {
      if (!EnvelopeFromText(value, points)) return;
    } else {
      return;
    }
    if (m_settings.SetEnvelope(points, sFile)) m_switch.Wake();
  }

  float getParameterValue(uint32_t index) const override { return m_settings.Value(index); }
  // Any thread, the audio thread among them: stores, nothing more. The builder is woken once a block
  // (in run), after every change that block brings is in: woken per value, it could make an engine of
  // some of them, then another of all, and the second would start the rhythm over again.
  void setParameterValue(uint32_t index, float value) override { m_settings.SetValue(index, value); }

  void activate() override {
    m_transport = TransportFollower();  // a transport already playing starts the stream over
    Rebuild();
    m_bStarting = true;
    m_uActivatedGeneration = m_settings.Generation();
    m_uWokenFor = m_uActivatedGeneration;
    m_uFirstGeneration = 0;
  }
  void sampleRateChanged(double) override { Rebuild(); }

  void run(const float** inputs, float** outputs, uint32_t frames) override {
    if (const std::uint64_t uGeneration = m_settings.Generation(); uGeneration != m_uWokenFor) {
      m_uWokenFor = uGeneration;
      m_switch.Wake();
    }
    bool bSwitched = false;
    RhythmEngine& engine = m_switch.Current(bSwitched);
    if (bSwitched) setLatency(static_cast<uint32_t>(engine.Latency()));
    // Settings that the first block after activation brings (LV2 hands the control ports over only
    // here) are waited for in silence: the engine for the settings before them never plays, not even
    // when these are refused; then the silence lasts until a change that can be made.
    if (m_bStarting) {
      if (m_uFirstGeneration == 0) m_uFirstGeneration = m_settings.Generation();
      if (m_uFirstGeneration > m_uActivatedGeneration && engine.Generation() < m_uFirstGeneration) {
        for (int ch = 0; ch < DISTRHO_PLUGIN_NUM_OUTPUTS; ++ch) std::memset(outputs[ch], 0, frames * sizeof(float));
        return;
      }
      m_bStarting = false;
    }
    if (engine.Synced()) Follow(engine, static_cast<int>(frames), bSwitched);
    engine.Process(inputs, outputs, static_cast<int>(frames), m_settings.Value(ppGain));
  }

 private:
  template <class Name>
  static void Enumerate(Parameter& parameter, int n, Name name) {
    ParameterEnumerationValue* values = new ParameterEnumerationValue[n];
    for (int i = 0; i < n; ++i) {
      values[i].label = name(i);
      values[i].value = static_cast<float>(i);
    }
    parameter.enumValues.count = static_cast<uint8_t>(n);
    parameter.enumValues.restrictedMode = true;
    parameter.enumValues.values = values;
  }

  void Rebuild() {
    m_switch.BuildNow(getSampleRate());
    setLatency(static_cast<uint32_t>(m_switch.InPlace().Latency()));
  }

  // The tempo moves the period; transport start, a jump or a new engine while playing start the stream
  // over on the host's grid.
  void Follow(RhythmEngine& engine, int nFrames, bool bNewEngine) {
    const TimePosition& position = getTimePosition();
    HostTime t;
    t.bPlaying = position.playing;
    if (position.bbt.beatsPerMinute > 0) t.dBpm = position.bbt.beatsPerMinute;
    if (position.bbt.valid && position.bbt.ticksPerBeat > 0 && position.bbt.beatType > 0) {
      t.bBars = true;
      t.dBeatType = position.bbt.beatType;
      t.dBarBeats = (position.bbt.beat - 1) + position.bbt.tick / position.bbt.ticksPerBeat;
      t.nBar = position.bbt.bar - 1;
      t.dBeatsPerBar = position.bbt.beatsPerBar;
    }
    m_settings.SetTempo(t.dBpm);
    engine.SetPeriod(static_cast<float>(NoteSeconds(engine.Note(), t.dBpm)));
    if (m_transport.Follow(t, nFrames, getSampleRate(), bNewEngine))
      engine.Restart(TransportFollower::Elapsed(t, engine.Note()));
  }

  PluginSettings m_settings;
  EngineSwitch m_switch;
  TransportFollower m_transport;
  bool m_bStarting = false;                  // nothing played since activation
  std::uint64_t m_uActivatedGeneration = 0;  // the settings activation made the engine for
  std::uint64_t m_uFirstGeneration = 0;      // the settings of the first block since then
  std::uint64_t m_uWokenFor = 0;             // the settings the builder was last woken for

  DISTRHO_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TamborelPlugin)
};

}  // namespace

Plugin* createPlugin() { return new TamborelPlugin(); }

END_NAMESPACE_DISTRHO
