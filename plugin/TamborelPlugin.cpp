// The DPF plugin class: parameters to the engine, the engine's latency to the host.
#include "DistrhoPlugin.hpp"
#include "plugin/RhythmEngine.h"
#include "rhythm/EnvelopeShapes.h"

START_NAMESPACE_DISTRHO

namespace {

const char* const kKindNames[6] = {"Amplitude", "Detonation", "Amp+Det", "Distortion", "Frequency", "Amp+Freq"};

class TamborelPlugin : public Plugin {
 public:
  TamborelPlugin() : Plugin(ppCount, 0, 0), m_engine(DISTRHO_PLUGIN_NUM_INPUTS, getSampleRate()) {
    setLatency(static_cast<uint32_t>(m_engine.Latency()));
  }

 protected:
  const char* getLabel() const override { return "TamborelRhythm"; }
  const char* getDescription() const override { return "Imposes a rhythm: gain, time shift or distortion by an envelope."; }
  const char* getMaker() const override { return "Tamborel"; }
  const char* getLicense() const override { return "MIT"; }
  uint32_t getVersion() const override { return d_version(1, 1, 0); }
  int64_t getUniqueId() const override { return d_cconst('T', 'm', 'b', DISTRHO_PLUGIN_NUM_INPUTS == 1 ? 'M' : 'S'); }

  void initParameter(uint32_t index, Parameter& parameter) override {
    const PluginParameterInfo& info = kPluginParameters[index];
    parameter.hints = kParameterIsAutomatable | (info.bInteger ? kParameterIsInteger : 0);
    parameter.symbol = info.pszSymbol;
    parameter.name = info.pszName;
    parameter.unit = info.pszUnit;
    parameter.ranges.min = info.fMin;
    parameter.ranges.max = info.fMax;
    parameter.ranges.def = info.fDefault;
    if (index == ppKind) Enumerate(parameter, 6, [](int i) { return kKindNames[i]; });
    if (index == ppShape) Enumerate(parameter, 9, [](int i) { return kEnvelopeShapes[i].pszName; });
  }

  float getParameterValue(uint32_t index) const override { return m_engine.Parameter(index); }
  void setParameterValue(uint32_t index, float value) override { m_engine.SetParameter(index, value); }

  void activate() override { Rebuild(); }

  void run(const float** inputs, float** outputs, uint32_t frames) override {
    // A changed setting restarts the stream from the seed, as a reset does. This allocates: settings are
    // meant to be set before playing, the steady state allocates nothing.
    if (m_engine.NeedsRebuild()) Rebuild();
    m_engine.Process(inputs, outputs, static_cast<int>(frames));
  }

  void sampleRateChanged(double) override { Rebuild(); }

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
    m_engine.Rebuild(getSampleRate());
    setLatency(static_cast<uint32_t>(m_engine.Latency()));
  }

  RhythmEngine m_engine;

  DISTRHO_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TamborelPlugin)
};

}  // namespace

Plugin* createPlugin() { return new TamborelPlugin(); }

END_NAMESPACE_DISTRHO
