#pragma once

#include <QObject>
#include <QTemporaryDir>

#include "tests/support/ScriptedWaveOut.h"

class TModelForm;
class TWaveOut;

// The window's commands driven like a user: "&Create" and "&Rhythm" with the Model dialog answered by
// a timer, "Test", drawing in the envelope strip, and the envelope files through their dialogs.
class TForm1CommandsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();

  void createAsksForTheSoundAndMakesIt();
  void createRefusesWhatCannotBeMadeAndChangesNothing();
  void createWhilePlayingStopsTheOldSoundFirst();
  void rhythmOfEveryKindSavesWhatTheCoreComputes();
  void rhythmRefusalsChangeNothing();
  void envelopeIsDrawnWithTheMouse();
  void envelopeFilesThroughTheDialogs();
  void inputDuringACommandIsDroppedNotReplayed();
  void windowIsRepaintedOnceTheModelDialogIsGone();
  void rhythmGivesTheSameSamplesOnOneAndManyThreads();

 private:
  QString Path(const char* pszName) const { return m_Dir.filePath(QString::fromUtf8(pszName)); }

  QTemporaryDir m_Dir;
  ScriptedWaveOut* m_pDevice = nullptr;
  TWaveOut* m_pOldDevice = nullptr;
  TModelForm* m_pModelForm = nullptr;
};
