#pragma once

#include <QObject>

#include "tests/app/WindowFixtures.h"

// The rhythm strip's right-click menu of the built-in shapes: what it lists, that each choice gives the
// core's points and picture as one undo step, that a right click draws nothing while a right drag draws
// as before, and that it is dropped while a command runs.
class TForm1ShapeMenuTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();

  void eachShapeGivesTheCoresPointsAndPicture();
  void aShapeIsOneStepUndoneAndRedoneExactly();
  void aRightClickOpensTheMenuAndARightDragStillDraws();
  void theMenuIsDroppedWhileACommandRuns();
  void theStripTakesTheFocusAndOpensTheMenuFromKeys();

 private:
  QString Path(const char* pszName) const { return m_Files.Path(pszName); }

  TestFiles m_Files;
  ScriptedDevice m_Device;
};
