#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

// A minimal LV2 host over one bundle through lilv: the features DPF's modules ask for (URID map,
// options, a worker run on the host's own thread after each block), control ports by symbol, state, planar
// float audio, and a patch:Set of a path parameter or the transport's time:Position sent in the next
// block. Failures are kept in Error().
class Lv2Host {
 public:
  // The transport as an LV2 host describes it: bars from 0, beats into the bar, frames since the start.
  struct Position {
    float fSpeed = 0;
    float fBpm = 120;
    long long nBar = 0;
    float fBarBeat = 0;
    float fBeatsPerBar = 4;
    int iBeatUnit = 4;
    long long nFrame = 0;
  };

  Lv2Host(const std::string& sBundle, const std::string& sUri, double dFs, int nMaxBlock);
  ~Lv2Host();
  Lv2Host(const Lv2Host&) = delete;
  Lv2Host& operator=(const Lv2Host&) = delete;

  const std::string& Error() const { return m_sError; }
  bool SetControl(const std::string& sSymbol, float fValue);
  float Output(const std::string& sSymbol) const;  // a control output port: the latency
  // The plugin's path parameter sPropertyUri, sent as patch:Set with the next block.
  void SetPath(const std::string& sPropertyUri, const std::string& sPath);
  // The transport, sent as a time:Position object at the next block's first frame.
  void SetPosition(const Position& position);
  void Activate();
  void Deactivate();
  // nFrames of each channel; then the work the block scheduled.
  bool Run(const std::vector<const float*>& in, const std::vector<float*>& out, int nFrames);

  // The instance's state with its control values, as a host saves a session; restored into another
  // instance of the same plugin (control ports included). All hosts share one world and one URID map.
  std::shared_ptr<void> SaveState();
  void RestoreState(const std::shared_ptr<void>& state);

  struct Impl;

 private:
  std::unique_ptr<Impl> m_p;
  std::string m_sError;
};
