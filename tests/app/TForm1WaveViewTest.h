#pragma once

#include <QObject>

#include "tests/app/WindowFixtures.h"

// The waveform strip as a view of the sound: zoomed by the wheel and the keys around the pointer, moved
// by a drag, the wheel sideways or the scroll bar, whole again on Home; a click sets where playback
// starts. Whatever the view, the strip holds the designed drawing of the part in view.
class TForm1WaveViewTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();

  void theWheelZoomsAroundThePointerAndHomeShowsTheWhole();
  void theKeysZoomAroundTheMiddleAndLeaveTheEditsTheirHome();
  void aDragMovesTheViewAndAClickSetsWherePlaybackStarts();
  void aNewSoundIsShownWholeAndAChangedOneKeepsTheView();
  void theViewStaysInsideTheSound();

 private:
  QString Path(const char* pszName) const { return m_Files.Path(pszName); }

  TestFiles m_Files;
  ScriptedDevice m_Device;
};
