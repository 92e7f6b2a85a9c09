#pragma once

#include <QObject>

#include "tests/app/WindowFixtures.h"

// What the strips show beyond their pictures: the play position, and pictures at the display's own
// resolution. The last test runs twice: in the suite (ratio 1) and alone at QT_SCALE_FACTOR=2.
class TForm1ViewTest : public QObject {
  Q_OBJECT

 private slots:
  void playPositionIsDrawnOverTheStripFromTheDevice();
  void picturesHaveTheDisplaysPixels();

 private:
  ScriptedDevice m_Device;
  ModelDialog m_ModelDialog;
};
