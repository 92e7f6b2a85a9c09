#include "app/TamborelApplication.h"

#include <exception>

#include <QMessageBox>
#include <QStyleFactory>

#include "platform/qt/QtCanvas.h"

TamborelApplication::TamborelApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("Tamborel"));  // the application title, caption of plain boxes
  // One style and one font on every desktop: the layout is given to the pixel.
  setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  setFont(QtCanvas::Font());
}

bool TamborelApplication::notify(QObject* pReceiver, QEvent* pEvent) {
  try {
    return QApplication::notify(pReceiver, pEvent);
  } catch (const std::exception& e) {
    ShowException(QString::fromLocal8Bit(e.what()));
  } catch (...) {
    ShowException(QStringLiteral("Unknown exception"));
  }
  return false;
}

void TamborelApplication::ShowException(const QString& sMessage) {
  QString sText = sMessage;
  if (!sText.isEmpty() && !sText.endsWith(QLatin1Char('.'))) sText += QLatin1Char('.');
  QMessageBox box(QMessageBox::Critical, applicationName(), sText, QMessageBox::Ok);
  box.exec();
}
