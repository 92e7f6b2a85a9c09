#pragma once

#include <QObject>
#include <QTemporaryDir>

class ScriptedWaveOut;
class TModelForm;
class TWaveOut;

// Undo and redo in the window: every kind of step back and forth, exactly; strokes as one step; what
// adds no step; a playing sound stopped first; the memory bound.
class TForm1HistoryTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();

  void everyKindOfStepIsUndoneAndRedoneExactly();
  void aStrokeIsOneStepAndRefusedStepsAddNone();
  void undoStopsAPlayingSoundOnlyWhenItChangesIt();
  void theMemoryBoundDropsTheOldestSteps();
  void closingAChangedSoundAsksFirst();

 private:
  QString Path(const char* pszName) const { return m_Dir.filePath(QString::fromUtf8(pszName)); }

  QTemporaryDir m_Dir;
  ScriptedWaveOut* m_pDevice = nullptr;
  TWaveOut* m_pOldDevice = nullptr;
  TModelForm* m_pModelForm = nullptr;
};
