#pragma once

#include <QObject>

#include "tests/app/WindowFixtures.h"

// The preview: P plays the sound in a loop through Rhythm with the window's settings; a change is heard
// in the buffer that plays, at the same place; "&Rhythm" then makes what was heard.
class TForm1PreviewTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();

  void aChangeIsHeardInTheBufferThatPlays();
  void rhythmMakesWhatThePreviewPlayed();

 private:
  QString Path(const char* pszName) const { return m_Files.Path(pszName); }

  TestFiles m_Files;
  ScriptedDevice m_Device;
};
