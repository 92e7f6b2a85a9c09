#pragma once

#include <deque>
#include <functional>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QObject>
#include <QTimer>
#include <QWidget>

// Answers the modal dialogs a handler opens, one answer per dialog shown, in order: a timer looks for
// the active modal widget while the handler's nested event loop runs.
class ModalAnswers : public QObject {
 public:
  using TAnswer = std::function<void(QWidget*)>;

  explicit ModalAnswers(std::initializer_list<TAnswer> answers) : m_Answers(answers) {
    connect(&m_Timer, &QTimer::timeout, this, [this] { Tick(); });
    m_Timer.start(5);
  }
  int Left() const { return static_cast<int>(m_Answers.size()); }

  // A file dialog: type the name and accept.
  static TAnswer File(const QString& sPath, QString* pTitle = nullptr, QStringList* pFilters = nullptr) {
    return [=](QWidget* w) {
      auto* pDialog = qobject_cast<QFileDialog*>(w);
      if (!pDialog) return w->close(), void();
      if (pTitle) *pTitle = pDialog->windowTitle();
      if (pFilters) *pFilters = pDialog->nameFilters();
      // selectFile leaves a focused name field alone, as a dialog shown again has it: type the name.
      pDialog->selectFile(sPath);
      if (auto* pName = pDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) pName->setText(sPath);
      static_cast<QDialog*>(pDialog)->accept();  // QFileDialog::accept checks the typed name
    };
  }
  static TAnswer Cancel() {
    return [](QWidget* w) {
      if (auto* pDialog = qobject_cast<QDialog*>(w)) pDialog->reject();
    };
  }
  // A message box: note caption and text, press OK.
  static TAnswer Box(QString* pCaption, QString* pText) {
    return [=](QWidget* w) {
      auto* pBox = qobject_cast<QMessageBox*>(w);
      if (!pBox) return;
      *pCaption = pBox->windowTitle();
      *pText = pBox->text();
      if (QAbstractButton* pOk = pBox->button(QMessageBox::Ok)) pOk->click();
    };
  }

 private:
  void Tick() {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || !w->isVisible()) {
      m_pLast = nullptr;
      return;
    }
    if (w == m_pLast || m_Answers.empty()) {
      if (qEnvironmentVariableIsSet("MODAL_TRACE") && w != m_pLast)
        qInfo("unanswered %s %s", w->metaObject()->className(), qPrintable(w->windowTitle()));
      return;
    }
    m_pLast = w;
    if (qEnvironmentVariableIsSet("MODAL_TRACE")) qInfo("answering %s", w->metaObject()->className());
    TAnswer fAnswer = m_Answers.front();
    m_Answers.pop_front();
    // Queued, not from inside the timer: an answer may open the next modal dialog (the overwrite
    // question), and a timer does not fire again while its own slot runs.
    QMetaObject::invokeMethod(w, [w, fAnswer] { fAnswer(w); }, Qt::QueuedConnection);
  }

  std::deque<TAnswer> m_Answers;
  QTimer m_Timer;
  QWidget* m_pLast = nullptr;
};
