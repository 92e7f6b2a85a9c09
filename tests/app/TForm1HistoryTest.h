#pragma once

#include <QObject>

#include "tests/app/WindowFixtures.h"

// Undo and redo in the window: every kind of step back and forth, exactly; strokes as one step; what
// adds no step; a playing sound stopped first; the memory bound.
class TForm1HistoryTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();

  void everyKindOfStepIsUndoneAndRedoneExactly();
  void aStrokeIsOneStepAndRefusedStepsAddNone();
  void undoStopsAPlayingSoundOnlyWhenItChangesIt();
  void theMemoryBoundDropsTheOldestSteps();
  void closingAChangedSoundAsksFirst();

 private:
  QString Path(const char* pszName) const { return m_Files.Path(pszName); }

  TestFiles m_Files;
  ScriptedDevice m_Device;
  ModelDialog m_ModelDialog;
};
