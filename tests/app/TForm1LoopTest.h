#pragma once

#include <QObject>

#include "tests/app/WindowFixtures.h"

// Loop playback: L (or the Play button's menu) makes Play repeat the sound until Stop, the device's
// loop of one buffer; the Qt device's source starts each pass straight after the last.
class TForm1LoopTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();

  void theLoopKeyMakesPlayRepeatUntilStop();
  void turningTheLoopOffLetsThePassUnderWayBeTheLast();
  void theQtSourceStartsEachPassStraightAfterTheLast();

 private:
  QString Path(const char* pszName) const { return m_Files.Path(pszName); }

  TestFiles m_Files;
  ScriptedDevice m_Device;
};
