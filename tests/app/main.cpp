#include <cstdio>

#include <QtTest>

#include "app/TamborelApplication.h"
#include "platform/ContractCheck.h"
#include "platform/TMessages.h"
#include "platform/qt/QtMessages.h"
#include "tests/app/ModalAnswers.h"
#include "tests/app/QtTestRegistry.h"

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
    const std::unique_ptr<QObject> pTest = qttest::Make("TForm1ViewTest");
    if (!pTest) return 1;
    char* apszArgs[] = {argv[0], const_cast<char*>("picturesHaveTheDisplaysPixels")};
    return QTest::qExec(pTest.get(), 2, apszArgs);
  }
  // Every registered class, each made just before it runs.
  int iStatus = 0;
  for (const qttest::Entry& entry : qttest::InOrder()) iStatus |= QTest::qExec(entry.fnMake().get(), argc, argv);
  SetMessages(nullptr);
  return iStatus;
}
