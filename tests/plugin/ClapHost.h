#pragma once

#include <string>
#include <utility>
#include <vector>

#include "clap/entry.h"
#include "clap/ext/latency.h"
#include "clap/ext/params.h"
#include "clap/ext/state.h"
#include "clap/host.h"
#include "clap/plugin-factory.h"
#include "clap/process.h"

// A minimal CLAP host over one module: loads it with dlopen, walks clap_entry and its plugin factory,
// makes the first plugin, and processes planar float channels. Failures are kept as text in Error().
class ClapHost {
 public:
  explicit ClapHost(const std::string& sPath);
  ~ClapHost();
  ClapHost(const ClapHost&) = delete;
  ClapHost& operator=(const ClapHost&) = delete;

  const std::string& Error() const { return m_sError; }
  const clap_plugin_descriptor_t* Descriptor() const { return m_pDescriptor; }

  // The parameters' names, in the host's order.
  std::vector<std::string> ParameterNames() const;
  // Parameter values by id, flushed while inactive.
  bool SetParameters(const std::vector<std::pair<clap_id, double>>& values);
  bool Activate(double dFs, int nMaxFrames);
  void Deactivate();
  unsigned Latency() const;
  // Processes nFrames frames of each channel (as many as the plugin's ports have) from in to out.
  bool Process(std::vector<float*>& in, std::vector<float*>& out, int nFrames);
  // The same with parameter changes at the block's first frame and the transport as the host has it
  // (nullptr: no transport).
  bool Process(std::vector<float*>& in, std::vector<float*>& out, int nFrames,
               const std::vector<std::pair<clap_id, double>>& changes, const clap_event_transport_t* pTransport);

  // The plugin's state through the state extension, as a host saves and loads it with a session.
  bool SaveState(std::string& sState);
  bool LoadState(const std::string& sState);

 private:
  void Load(const std::string& sPath);
  void Fail(const std::string& s) {
    if (m_sError.empty()) m_sError = s;
  }

  void* m_pModule = nullptr;
  const clap_plugin_entry_t* m_pEntry = nullptr;
  const clap_plugin_descriptor_t* m_pDescriptor = nullptr;
  const clap_plugin_t* m_pPlugin = nullptr;
  const clap_plugin_params_t* m_pParams = nullptr;
  const clap_plugin_latency_t* m_pLatency = nullptr;
  const clap_plugin_state_t* m_pState = nullptr;
  clap_host_t m_host{};
  std::vector<clap_event_param_value_t> m_events;  // reserved once: a block's changes allocate nothing
  bool m_bActive = false;
  bool m_bProcessing = false;
  long long m_nSteadyTime = 0;
  std::string m_sError;
};
