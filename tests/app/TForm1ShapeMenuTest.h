#pragma once

#include <QObject>
#include <QTemporaryDir>

class ScriptedWaveOut;
class TWaveOut;

// The rhythm strip's right-click menu of the built-in shapes: what it lists, that each choice gives the
// core's points and picture as one undo step, that a right click draws nothing while a right drag draws
// as before, and that it is dropped while a command runs.
class TForm1ShapeMenuTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();

  void eachShapeGivesTheCoresPointsAndPicture();
  void aShapeIsOneStepUndoneAndRedoneExactly();
  void aRightClickOpensTheMenuAndARightDragStillDraws();
  void theMenuIsDroppedWhileACommandRuns();
  void theStripTakesTheFocusAndOpensTheMenuFromKeys();

 private:
  QString Path(const char* pszName) const { return m_Dir.filePath(QString::fromUtf8(pszName)); }

  QTemporaryDir m_Dir;
  ScriptedWaveOut* m_pDevice = nullptr;
  TWaveOut* m_pOldDevice = nullptr;
};
