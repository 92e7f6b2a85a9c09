#pragma once

#include <QObject>

class ScriptedWaveOut;
class TModelForm;
class TWaveOut;

// What the strips show beyond their pictures: the play position, and pictures at the display's own
// resolution. The last test runs twice: in the suite (ratio 1) and alone at QT_SCALE_FACTOR=2.
class TForm1ViewTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();

  void playPositionIsDrawnOverTheStripFromTheDevice();
  void picturesHaveTheDisplaysPixels();

 private:
  ScriptedWaveOut* m_pDevice = nullptr;
  TWaveOut* m_pOldDevice = nullptr;
  TModelForm* m_pModelForm = nullptr;
};
