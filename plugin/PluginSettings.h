#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "plugin/EngineSettings.h"

// The plugin's live settings, shared between the host's threads and the engine builder. Parameters and the
// tempo are atomics, set from any thread (the audio thread among them) without a lock; the envelope and
// its file are set by the host's main or worker thread only, under a mutex the audio thread never takes.
// Every change that needs another engine counts one generation up.
class PluginSettings {
 public:
  PluginSettings();

  // Any thread. True when the change needs another engine (any parameter but the gain).
  bool SetValue(unsigned iIndex, float fValue);
  float Value(unsigned iIndex) const { return m_values[iIndex].load(std::memory_order_relaxed); }
  void SetTempo(double dBpm) { m_dBpm.store(dBpm, std::memory_order_relaxed); }

  // Not the audio thread. The envelope counts as a change only while the shape plays it.
  bool SetEnvelope(const EnvelopePoints& points, const std::string& sFile);
  EnvelopePoints Envelope() const;
  std::string EnvelopeFile() const;

  std::uint64_t Generation() const { return m_uGeneration.load(std::memory_order_acquire); }
  // Not the audio thread: a consistent copy for an engine.
  EngineSettings Snapshot(double dFs, int nChannels) const;

 private:
  std::atomic<float> m_values[ppCount];
  std::atomic<double> m_dBpm{120};
  std::atomic<std::uint64_t> m_uGeneration{1};
  mutable std::mutex m_envelopeMutex;
  EnvelopePoints m_envelope{};
  std::string m_sFile;
};

static_assert(std::atomic<float>::is_always_lock_free && std::atomic<double>::is_always_lock_free &&
                  std::atomic<std::uint64_t>::is_always_lock_free,
              "the audio thread's settings must be lock-free");
