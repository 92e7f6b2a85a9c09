/*
 * Holds the settings the host changes and copies them out for building an engine. A change that
 * needs another engine is stored first and counted second, while Snapshot reads the count before
 * the values. A copy can therefore hold newer values than its generation says, but not miss one
 * already counted.
 */
#include "plugin/PluginSettings.h"

#include <cmath>

PluginSettings::PluginSettings() {
  for (unsigned i = 0; i < ppCount; ++i) m_values[i].store(kPluginParameters[i].fDefault);
  m_envelope.fill(0.5);  // the flat shape until a file or a session brings another
}

bool PluginSettings::SetValue(unsigned iIndex, float fValue) {
  if (iIndex >= ppCount) return false;
  const float fOld = m_values[iIndex].exchange(fValue, std::memory_order_relaxed);
  // The gain is handed to Process with each block, so it needs no new engine.
  if (iIndex == ppGain || fOld == fValue) return false;
  m_uGeneration.fetch_add(1, std::memory_order_acq_rel);
  return true;
}

bool PluginSettings::SetEnvelope(const EnvelopePoints& points, const std::string& sFile) {
  {
    std::lock_guard<std::mutex> lock(m_envelopeMutex);
    m_envelope = points;
    m_sFile = sFile;
  }
  // Points stored under another shape are not lost: switching to kShapeFromFile later counts as a
  // change in SetValue.
  if (std::lround(Value(ppShape)) != kShapeFromFile) return false;
  m_uGeneration.fetch_add(1, std::memory_order_acq_rel);
  return true;
}

EnvelopePoints PluginSettings::Envelope() const {
  std::lock_guard<std::mutex> lock(m_envelopeMutex);
  return m_envelope;
}

std::string PluginSettings::EnvelopeFile() const {
  std::lock_guard<std::mutex> lock(m_envelopeMutex);
  return m_sFile;
}

EngineSettings PluginSettings::Snapshot(double dFs, int nChannels) const {
  EngineSettings s;
  // The generation first: a change landing during the copy counts again and makes another engine.
  s.uGeneration = Generation();
  for (unsigned i = 0; i < ppCount; ++i) s.values[i] = Value(i);
  s.envelope = Envelope();
  s.dFs = dFs;
  s.nChannels = nChannels;
  s.dBpm = m_dBpm.load(std::memory_order_relaxed);
  return s;
}
