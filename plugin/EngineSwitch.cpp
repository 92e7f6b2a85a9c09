#include "plugin/EngineSwitch.h"

#include <cerrno>
#include <exception>

EngineSwitch::EngineSwitch(PluginSettings& settings, int nChannels, double dFs)
    : m_settings(settings), m_nChannels(nChannels), m_dFs(dFs) {
  sem_init(&m_wake, 0, 0);
  BuildNow(dFs);
  m_builder = std::thread([this] { Run(); });
}

EngineSwitch::~EngineSwitch() {
  m_bStop.store(true);
  sem_post(&m_wake);
  m_builder.join();
  delete m_pCurrent;
  delete m_pReady.exchange(nullptr);
  delete m_pRetired.exchange(nullptr);
  sem_destroy(&m_wake);
}

void EngineSwitch::BuildNow(double dFs) {
  std::lock_guard<std::mutex> lock(m_buildMutex);
  m_dFs.store(dFs);
  const EngineSettings s = m_settings.Snapshot(dFs, m_nChannels);
  RhythmEngine* pNew = new RhythmEngine(s);
  delete m_pReady.exchange(nullptr);
  delete m_pRetired.exchange(nullptr);
  m_uBuilt = s.uGeneration;
  // Refused settings keep an engine that can play at this rate, started over as a new one would be.
  if (pNew->Refused() && m_pCurrent && !m_pCurrent->Refused() && m_pCurrent->SampleRate() == dFs) {
    delete pNew;
    m_pCurrent->Restart(0);
    return;
  }
  delete m_pCurrent;
  m_pCurrent = pNew;
}

void EngineSwitch::Build() {
  std::lock_guard<std::mutex> lock(m_buildMutex);
  if (m_settings.Generation() == m_uBuilt) return;
  const EngineSettings s = m_settings.Snapshot(m_dFs.load(), m_nChannels);
  RhythmEngine* pNew = nullptr;
  try {
    pNew = new RhythmEngine(s);
  } catch (const std::exception&) {
    return;  // the engine in place plays on; the next change tries again
  }
  m_uBuilt = s.uGeneration;
  if (pNew->Refused()) {
    delete pNew;  // the engine in place plays on, as the command would change nothing
  } else {
    delete m_pReady.exchange(pNew, std::memory_order_acq_rel);  // one the audio thread never took
  }
}

void EngineSwitch::Run() {
  while (true) {
    while (sem_wait(&m_wake) != 0 && errno == EINTR) {
    }
    if (m_bStop.load()) return;
    delete m_pRetired.exchange(nullptr, std::memory_order_acq_rel);
    Build();
  }
}

RhythmEngine& EngineSwitch::Current(bool& bSwitched) {
  bSwitched = false;
  if (m_pReady.load(std::memory_order_relaxed) && !m_pRetired.load(std::memory_order_acquire)) {
    RhythmEngine* pNew = m_pReady.exchange(nullptr, std::memory_order_acq_rel);
    if (pNew && pNew->Generation() > m_pCurrent->Generation()) {
      m_pRetired.store(m_pCurrent, std::memory_order_release);
      m_pCurrent = pNew;
      bSwitched = true;
    } else if (pNew) {
      m_pRetired.store(pNew, std::memory_order_release);  // older than the one in place: freed unplayed
    }
    Wake();
  }
  return *m_pCurrent;
}
