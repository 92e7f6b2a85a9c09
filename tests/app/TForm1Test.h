/*
 * Declares a Qt Test class whose private slots run in the order they are declared, with
 * initTestCase once before the tests and init before each of them. The files, the device and the
 * dialog are members, so one set of objects serves the whole run.
 */
#pragma once

#include <QObject>

#include "tests/app/WindowFixtures.h"

// The main window driven like a user: clicks, dialogs answered by a timer, notices of a scripted device.
class TForm1Test : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();

  void layoutCaptionsAndTabOrder();
  void accessKeysOfLabelsFocusTheirEdits();
  void fileDialogsHaveTheirFiltersSuffixesAndOptions();
  void loadOfAStereoFileAsksForTheChannel();
  void saveWritesTheSoundAndWithoutOneNothing();
  void playWithoutSoundDoesNothing();
  void failedLoadKeepsTheOldSound();
  void failedLoadWithoutSoundShowsThePlaceholder();
  void playToTheEndAndUserStopWithItsLateNotice();
  void lateNoticeOfAnEarlierPlayDoesNotStopANewOne();
  void loadWhilePlayingStopsTheOldSoundFirst();
  void exceptionInAHandlerIsShownAndTheWindowStaysUsable();
  void channelDialogHasNoCancelAndAlternatesItsDefault();

 private:
  // Kept out of the slots section, since Qt Test looks for its tests among the private slots.
  QString Path(const char* pszName) const { return m_Files.Path(pszName); }
  QString MonoFile(int n);

  TestFiles m_Files;
  ScriptedDevice m_Device;
  ChannelDialog m_ChannelDialog;
};
