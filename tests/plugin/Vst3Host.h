#pragma once

#include <string>
#include <utility>
#include <vector>

#include "travesty/audio_processor.h"
#include "travesty/component.h"

// A minimal VST3 host over one module of one form: loads it with dlopen, makes the processor from its
// factory, sets it up at a sample rate and drives it with planar float channels, parameter changes at a
// block's first frame, a process context and the component's state. Failures are kept in Error().
class Vst3Host {
 public:
  Vst3Host(const std::string& sPath, double dFs, int nMaxBlock);
  ~Vst3Host();
  Vst3Host(const Vst3Host&) = delete;
  Vst3Host& operator=(const Vst3Host&) = delete;

  const std::string& Error() const { return m_sError; }
  // The host's normalised value for a parameter's plain value, and the plain value the plugin makes of it.
  static double Normalised(unsigned iIndex, double dValue);
  static float Received(unsigned iIndex, double dValue);

  bool SetActive(bool bActive);
  unsigned Latency();
  // nFrames of each channel, the changes (parameter index, plain value) at the first frame; pContext
  // nullptr: no transport.
  bool Process(const std::vector<float*>& in, const std::vector<float*>& out, int nFrames,
               const std::vector<std::pair<unsigned, double>>& changes = {}, v3_process_context* pContext = nullptr);

  bool SaveState(std::string& sState);
  bool LoadState(const std::string& sState);

  struct Changes;

 private:
  void* m_pModule = nullptr;
  void* m_pFactory = nullptr;
  v3_component** m_pComponent = nullptr;
  v3_audio_processor** m_pProcessor = nullptr;
  int m_iFirstId = 0;  // DPF's own parameters come first
  bool m_bActive = false;
  std::string m_sError;
};
