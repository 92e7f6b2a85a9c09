#pragma once

#include <cstddef>
#include <functional>

#include <QUndoStack>

#include "app/TWindowState.h"

// The window's one history of changes to the sound and the envelope, as steps from one state to the
// next on a QUndoStack. Undo and redo hand the state to go to to the window's apply function. The
// steps keep at most SampleLimit() bytes of sound samples, counting each snapshot once however many
// steps share it (the current sound's copy included); beyond that the oldest steps are dropped.
class TUndoHistory {
 public:
  using TApply = std::function<void(const TWindowState&)>;
  static constexpr std::size_t kDefaultSampleLimit = std::size_t(1) << 30;  // 1 GiB

  explicit TUndoHistory(TApply fApply);

  // A change that has been made, from before to after: it becomes the latest step, and whatever could
  // have been redone is gone.
  void Record(const TWindowState& before, const TWindowState& after);
  void Undo() { m_Stack.undo(); }
  void Redo() { m_Stack.redo(); }

  bool CanUndo() const { return m_Stack.canUndo(); }
  bool CanRedo() const { return m_Stack.canRedo(); }
  int Count() const { return m_Stack.count(); }
  std::size_t SampleBytes() const;
  std::size_t SampleLimit() const { return m_uLimit; }
  void SetSampleLimit(std::size_t uBytes) { m_uLimit = uBytes; }

 private:
  std::size_t SampleBytesFrom(int iFirst) const;

  TApply m_fApply;
  QUndoStack m_Stack;
  std::size_t m_uLimit = kDefaultSampleLimit;
};
