#pragma once

#include <QObject>
#include <QTemporaryDir>

#include "tests/support/ScriptedWaveOut.h"

class TChannelForm;
class TWaveOut;

// The main window driven like a user: clicks, dialogs answered by a timer, notices of a scripted device.
class TForm1Test : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();

  void layoutCaptionsAndTabOrder();
  void accessKeysOfLabelsFocusTheirEdits();
  void fileDialogsHaveTheirFiltersSuffixesAndOptions();
  void loadOfAStereoFileAsksForTheChannel();
  void saveWritesTheSoundAndWithoutOneNothing();
  void playWithoutSoundDoesNothing();
  void failedLoadKeepsTheOldSound();
  void failedLoadWithoutSoundShowsThePlaceholder();
  void resizeWidensTheWaveformStripOnly();
  void playToTheEndAndUserStopWithItsLateNotice();
  void lateNoticeOfAnEarlierPlayDoesNotStopANewOne();
  void loadWhilePlayingStopsTheOldSoundFirst();
  void exceptionInAHandlerIsShownAndTheWindowStaysUsable();
  void channelDialogHasNoCancelAndAlternatesItsDefault();

 private:
  QString Path(const char* pszName) const { return m_Dir.filePath(QString::fromUtf8(pszName)); }
  QString MonoFile(int n);

  QTemporaryDir m_Dir;
  ScriptedWaveOut* m_pDevice = nullptr;
  TWaveOut* m_pOldDevice = nullptr;
  TChannelForm* m_pChannelForm = nullptr;
};
