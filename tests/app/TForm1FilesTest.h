#pragma once

#include <QObject>
#include <QTemporaryDir>

class TChannelForm;

// Files from outside the window: named on the command line (what main hands to OpenFiles) or dropped.
class TForm1FilesTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();

  void filesOpenAsTheirLoadButtonsOpenThem();
  void droppedFilesOpenTheSameWay();
  void theCommandLineNamesTheFilesToOpen();
  void aDialogClosedOnEnterLetsTheNextInputThrough();
  void aReusedDialogSelectsTheNameItKept();

 private:
  QString Path(const char* pszName) const { return m_Dir.filePath(QString::fromUtf8(pszName)); }

  QTemporaryDir m_Dir;
  TChannelForm* m_pChannelForm = nullptr;
};
