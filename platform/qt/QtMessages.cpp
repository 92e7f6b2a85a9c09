/*
 * Shows modal boxes through one helper that returns once the user has closed the box, and reports
 * broken contracts on stderr before trying the same helper.
 */
#include "platform/qt/QtMessages.h"

#include <cstdio>

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include "platform/ContractCheck.h"

namespace {

void Box(const QString& caption, const std::string& sText) {
  QMessageBox box(QMessageBox::NoIcon, caption, QString::fromStdString(sText), QMessageBox::Ok);
  box.exec();
}

// The text is written and flushed first so that it is not lost if no box can appear. Widgets may
// be used only on the application's thread and once the application object exists, so otherwise
// stderr is the sole report.
void ShowContractFailure(const std::string& sMessage) {
  std::fprintf(stderr, "%s\n", sMessage.c_str());
  std::fflush(stderr);
  if (qApp && QThread::currentThread() == qApp->thread()) Box(QCoreApplication::applicationName(), sMessage);
}

}  // namespace

void QtMessages::ShowMessage(const std::string& sText) { Box(QCoreApplication::applicationName(), sText); }

void QtMessages::ErrorBox(const std::string& sText) { Box(QStringLiteral("Error"), sText); }

// The box's text is the designed one; the cause is for the console.
void QtMessages::FileErrorBox(const std::string& sText, const std::string& sFile, const std::string&) {
  ErrorBox(sText + sFile);
}

void InstallQtContractHandler() { SetContractHandler(&ShowContractFailure); }
