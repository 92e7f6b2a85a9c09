/*
 * Keeps each change as a pair of states on a QUndoStack and reaches the window only through the
 * apply function. Record pushes a step, then measures the distinct sounds from the oldest step on
 * and drops old steps until the rest fit the limit. Undo and redo later hand the stored states to
 * that same function.
 */
#include "app/TUndoHistory.h"

#include <unordered_set>
#include <utility>
#include <vector>

#include <QUndoCommand>

namespace {

// A step whose change was made before it was pushed: the push's own redo does nothing.
class TStateStep : public QUndoCommand {
 public:
  TStateStep(TWindowState before, TWindowState after, const TUndoHistory::TApply& fApply)
      : m_Before(std::move(before)), m_After(std::move(after)), m_fApply(fApply) {}

  void undo() override { m_fApply(m_Before); }
  void redo() override {
    // push() calls redo() at once, so the first call only sets the flag.
    if (m_bPushed) m_fApply(m_After);
    m_bPushed = true;
  }

  const TWindowState& Before() const { return m_Before; }
  const TWindowState& After() const { return m_After; }

 private:
  TWindowState m_Before, m_After;
  // Refers to the history's own member, so no step may outlive the history.
  const TUndoHistory::TApply& m_fApply;
  bool m_bPushed = false;
};

const TStateStep* Step(const QUndoStack& stack, int i) { return static_cast<const TStateStep*>(stack.command(i)); }

}  // namespace

TUndoHistory::TUndoHistory(TApply fApply) : m_fApply(std::move(fApply)) {}

void TUndoHistory::Record(const TWindowState& before, const TWindowState& after) {
  m_Stack.push(new TStateStep(before, after, m_fApply));
  // With every step skipped the sum is 0, so the loop ends; one step over the limit alone leaves
  // an empty history.
  int iFirst = 0;
  while (iFirst < m_Stack.count() && SampleBytesFrom(iFirst) > m_uLimit) ++iFirst;
  if (iFirst == 0) return;
  // QUndoStack drops no single step: the steps that stay are pushed anew, all of them undoable.
  std::vector<std::pair<TWindowState, TWindowState>> kept;
  // These copies share ownership of the snapshots, so clear() frees none that a kept step needs.
  for (int i = iFirst; i < m_Stack.count(); ++i)
    kept.emplace_back(Step(m_Stack, i)->Before(), Step(m_Stack, i)->After());
  m_Stack.clear();
  for (auto& [b, a] : kept) m_Stack.push(new TStateStep(b, a, m_fApply));
}

std::size_t TUndoHistory::SampleBytes() const { return SampleBytesFrom(0); }

std::size_t TUndoHistory::SampleBytesFrom(int iFirst) const {
  std::unordered_set<const TSoundSnapshot*> seen;
  std::size_t uBytes = 0;
  auto count = [&](const TWindowState& s) {
    // Steps A to B and B to C count B's sound once.
    if (s.pSound && seen.insert(s.pSound.get()).second) uBytes += s.pSound->uBytes;
  };
  for (int i = iFirst; i < m_Stack.count(); ++i) {
    count(Step(m_Stack, i)->Before());
    count(Step(m_Stack, i)->After());
  }
  return uBytes;
}
