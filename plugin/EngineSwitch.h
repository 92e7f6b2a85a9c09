#pragma once

#include <semaphore.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "plugin/PluginSettings.h"
#include "plugin/RhythmEngine.h"

// Hands engines to the audio thread without it ever allocating, freeing, locking or waiting. A builder
// thread of its own makes an engine for each new generation of the settings and leaves it in a ready
// slot (a refused one it drops, so the engine in place plays on); the audio thread takes it at the start
// of a block with one atomic exchange and leaves the engine it played in a retired slot, which the
// builder frees. The audio thread wakes the builder by posting a semaphore (sem_post takes no lock and
// never blocks), once a block whose changes are all in.
class EngineSwitch {
 public:
  EngineSwitch(PluginSettings& settings, int nChannels, double dFs);
  ~EngineSwitch();
  EngineSwitch(const EngineSwitch&) = delete;
  EngineSwitch& operator=(const EngineSwitch&) = delete;

  // Not the audio thread, and only while the audio callback cannot run (activation, a new sample rate):
  // makes the engine for the current settings and puts it in place at once (settings refused keep a
  // playing engine of the same rate, started over).
  void BuildNow(double dFs);

  // Any thread: the settings have changed; the builder will look.
  void Wake() { sem_post(&m_wake); }

  // Audio thread: the engine for this block. A ready engine newer than the one in place takes over
  // (bSwitched), unless the last one retired has not been freed yet; then it takes over a block later.
  RhythmEngine& Current(bool& bSwitched);
  const RhythmEngine& InPlace() const { return *m_pCurrent; }

 private:
  void Build();  // builder thread, under m_buildMutex
  void Run();

  PluginSettings& m_settings;
  const int m_nChannels;
  std::atomic<double> m_dFs;
  std::mutex m_buildMutex;             // between the builder and BuildNow, never the audio thread
  std::uint64_t m_uBuilt = 0;          // the newest generation made, under m_buildMutex
  RhythmEngine* m_pCurrent = nullptr;  // the audio thread's (BuildNow's while it cannot run)
  std::atomic<RhythmEngine*> m_pReady{nullptr};
  std::atomic<RhythmEngine*> m_pRetired{nullptr};
  std::atomic<bool> m_bStop{false};
  sem_t m_wake;
  std::thread m_builder;
};
