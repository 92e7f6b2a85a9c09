#pragma once

#include <QObject>

#include "tests/app/WindowFixtures.h"

// Files from outside the window: named on the command line (what main hands to OpenFiles) or dropped.
class TForm1FilesTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();

  void filesOpenAsTheirLoadButtonsOpenThem();
  void droppedFilesOpenTheSameWay();
  void theCommandLineNamesTheFilesToOpen();
  void aDialogClosedOnEnterLetsTheNextInputThrough();
  void aReusedDialogSelectsTheNameItKept();

 private:
  QString Path(const char* pszName) const { return m_Files.Path(pszName); }

  TestFiles m_Files;
  ChannelDialog m_ChannelDialog;
};
