/*
 * Declares test cases as private slots, which Qt Test finds through the meta-object; a case moved
 * out of that section silently stops running.
 */
#pragma once

#include <QObject>

// The Qt implementations of the platform interfaces.
class PlatformQtTest : public QObject {
  Q_OBJECT

 private slots:
  void canvasDrawsExactPixelsIntoItsImage();
  void canvasTextUsesTheWindowFontOnTheBrush();
  void imageOwnsItsFirstPictureAndMapsTheMouseIntoIt();
  void progressBarStepsUpToItsMax();
  void messageBoxesCarryTheirCaptions();
  void contractFailureShowsABoxAndEndsTheProcess();
};
