#pragma once

#include <QApplication>

// The application object. An exception that escapes an event handler is shown in a box, as the
// toolkit's standard exception report does, and the event loop goes on. Its title is "Tamborel"; its
// style and font are fixed (Fusion, "DejaVu Sans" at pixel size 11).
class TamborelApplication : public QApplication {
  Q_OBJECT

 public:
  TamborelApplication(int& argc, char** argv);

  bool notify(QObject* pReceiver, QEvent* pEvent) override;

  // The report: the message (with a closing full stop), captioned with the application title.
  static void ShowException(const QString& sMessage);
};
