#include <cstdio>

#include <QtTest>

#include "app/TamborelApplication.h"
#include "platform/ContractCheck.h"
#include "platform/TMessages.h"
#include "platform/qt/QtMessages.h"
#include "tests/app/PlatformQtTest.h"
#include "tests/app/ModalAnswers.h"
#include "tests/app/TForm1CommandsTest.h"
#include "tests/app/TForm1FilesTest.h"
#include "tests/app/TForm1HistoryTest.h"
#include "tests/app/TForm1ShapeMenuTest.h"
#include "tests/app/TForm1ViewTest.h"
#include "tests/app/TForm1Test.h"
#include "tests/app/TModelFormTest.h"

// The window tests run under the offscreen platform, with the program's own application object (it
// reports exceptions from handlers) and message boxes.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  TamborelApplication app(argc, argv);
  QtMessages messages;
  SetMessages(&messages);
  if (argc == 2 && QByteArray(argv[1]) == "--contract-failure") {  // run by the contract test
    InstallQtContractHandler();
    QString sCaption, sText;
    ModalAnswers answers{[&](QWidget* w) {
      ModalAnswers::Box(&sCaption, &sText)(w);
      std::printf("box \"%s\": %s\n", qPrintable(sCaption), qPrintable(sText));
      std::fflush(stdout);
    }};
    ContractFailed("iKd <= iKf", "Block", 42);
  }
  // Alone at another display scale: the pictures at the display's resolution.
  if (argc == 2 && QByteArray(argv[1]) == "--device-pixel-ratio") {
    TForm1ViewTest test;
    char* apszArgs[] = {argv[0], const_cast<char*>("picturesHaveTheDisplaysPixels")};
    return QTest::qExec(&test, 2, apszArgs);
  }
  int iStatus = 0;
  {
    PlatformQtTest test;
    iStatus |= QTest::qExec(&test, argc, argv);
  }
  {
    TForm1Test test;
    iStatus |= QTest::qExec(&test, argc, argv);
  }
  {
    TModelFormTest test;
    iStatus |= QTest::qExec(&test, argc, argv);
  }
  {
    TForm1CommandsTest test;
    iStatus |= QTest::qExec(&test, argc, argv);
  }
  {
    TForm1HistoryTest test;
    iStatus |= QTest::qExec(&test, argc, argv);
  }
  {
    TForm1ShapeMenuTest test;
    iStatus |= QTest::qExec(&test, argc, argv);
  }
  {
    TForm1FilesTest test;
    iStatus |= QTest::qExec(&test, argc, argv);
  }
  {
    TForm1ViewTest test;
    iStatus |= QTest::qExec(&test, argc, argv);
  }
  SetMessages(nullptr);
  return iStatus;
}
