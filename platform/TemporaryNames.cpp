/*
 * Keeps a fixed table of file names that a signal handler deletes before the process ends. Arm
 * claims a slot, fills it and publishes it, and Disarm frees it for reuse. One lock-free atomic
 * per slot guards the table, since a signal handler must not wait for a lock.
 */
#include "platform/TemporaryNames.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>

namespace TemporaryNames {

namespace {

constexpr int kSlots = 32;
enum SlotState : int { ssFree, ssFilling, ssArmed };

struct Slot {
  std::atomic<int> iState{ssFree};
  int iDirFd = -1;
  char szName[kMaxName + 1] = {};
};

Slot g_Slots[kSlots];
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the slots");

void OnSignal(int iSignal) {
  const int iSavedErrno = errno;
  for (Slot& slot : g_Slots)
    if (slot.iState.load(std::memory_order_acquire) == ssArmed) unlinkat(slot.iDirFd, slot.szName, 0);
  errno = iSavedErrno;
  // The action is the default again (SA_RESETHAND); the signal, blocked while we run, then ends us.
  raise(iSignal);
}

void InstallHandlers() {
  for (const int iSignal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    if (sigaction(iSignal, nullptr, &old) != 0) continue;
    // An ignored signal is passed over too, so a program started with SIGHUP ignored stays immune
    // to it.
    if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) continue;
    struct sigaction act {};
    act.sa_handler = OnSignal;
    sigemptyset(&act.sa_mask);
    act.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(iSignal, &act, nullptr);
  }
}

}  // namespace

int Arm(int iDirFd, const char* pszName) {
  static std::once_flag installed;
  std::call_once(installed, InstallHandlers);
  if (std::strlen(pszName) > static_cast<std::size_t>(kMaxName)) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int iExpected = ssFree;
    // ssFilling keeps other threads off the slot and makes the handler skip a half-written name.
    if (!g_Slots[i].iState.compare_exchange_strong(iExpected, ssFilling, std::memory_order_acquire)) continue;
    g_Slots[i].iDirFd = iDirFd;
    std::strcpy(g_Slots[i].szName, pszName);
    // Pairs with the handler's acquire load: seeing ssArmed means seeing the folder and name as
    // well.
    g_Slots[i].iState.store(ssArmed, std::memory_order_release);
    return i;
  }
  return -1;
}

void Disarm(int iSlot) {
  // A -1 from Arm is simply ignored. The descriptor was stored, not duplicated, so it must stay
  // open until this call.
  if (iSlot >= 0 && iSlot < kSlots) g_Slots[iSlot].iState.store(ssFree, std::memory_order_release);
}

}  // namespace TemporaryNames
