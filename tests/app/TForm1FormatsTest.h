#pragma once

#include <QObject>

#include "tests/app/WindowFixtures.h"

// Sound files of every format the command line reads, loaded by the window: their samples at 16 bits,
// their channel question, the open dialog's filters and why a load failed.
class TForm1FormatsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();

  void otherFormatsLoadAtTheirOwnLevelInSixteenBits();
  void aFileOfManyChannelsAsksForOne();
  void aFailedLoadSaysWhy();
  void theOpenDialogOffersEverySoundFile();

 private:
  QString Path(const char* pszName) const { return m_Files.Path(pszName); }

  TestFiles m_Files;
  ChannelDialog m_ChannelDialog;
};
