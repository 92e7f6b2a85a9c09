#pragma once

#include <QObject>

#include "tests/app/WindowFixtures.h"

// A larger window: both strips grow, the waveform is drawn again at its new size, the rhythm strip's
// points are drawn larger, the controls move with the strips; the designed size is the least and looks
// as it always did.
class TForm1ResizeTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();

  void aLargerWindowGrowsBothStrips();
  void theDesignedSizeGivesTheDesignedPixelsAgain();
  void thePlaceholderAndTheBlankStartFollowTheSize();

 private:
  QString Path(const char* pszName) const { return m_Files.Path(pszName); }

  TestFiles m_Files;
};
