#pragma once

#include <QObject>

#include "tests/app/WindowFixtures.h"

// The window's commands driven like a user: "&Create" and "&Rhythm" with the Model dialog answered by
// a timer, "Test", drawing in the envelope strip, and the envelope files through their dialogs.
class TForm1CommandsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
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
  QString Path(const char* pszName) const { return m_Files.Path(pszName); }

  TestFiles m_Files;
  ScriptedDevice m_Device;
  ModelDialog m_ModelDialog;
};
