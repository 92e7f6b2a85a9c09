#include "app/TFileDialog.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

TFileDialog::TFileDialog(QWidget* pOwner, TKind eKind, const QString& sDefaultExt, const QStringList& filters,
                         int iOptions)
    : m_pDialog(new QFileDialog(pOwner)), m_iOptions(iOptions) {
  m_pDialog->setOption(QFileDialog::DontUseNativeDialog);
  m_pDialog->setWindowTitle(eKind == fdOpen ? QStringLiteral("Open") : QStringLiteral("Save As"));
  m_pDialog->setAcceptMode(eKind == fdOpen ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  m_pDialog->setFileMode((iOptions & ofFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  m_pDialog->setOption(QFileDialog::DontConfirmOverwrite, !(iOptions & ofOverwritePrompt));
  m_pDialog->setDefaultSuffix(sDefaultExt);
  m_pDialog->setNameFilters(filters);
}

bool TFileDialog::Execute() {
  for (;;) {
    const int iResult = ExecuteOnce();
    if (iResult != QDialog::Accepted) return false;
    const QStringList files = m_pDialog->selectedFiles();
    if (files.isEmpty()) return false;
    // Qt's save dialog would take a name in a folder that does not exist; the option refuses it.
    const QFileInfo info(files.first());
    if ((m_iOptions & ofPathMustExist) && !info.absoluteDir().exists()) {
      QMessageBox::warning(m_pDialog, m_pDialog->windowTitle(),
                           info.absolutePath() + QStringLiteral("\nPath does not exist.\nPlease verify the correct path was given."));
      continue;
    }
    m_sFileName = files.first();
    return true;
  }
}

// The dialog lives on between runs; what it leaves behind must not outlive a run: a completer popup still
// up after Enter takes the next click or key meant for the window. The name it kept is selected when it
// comes again, so that typing replaces it.
int TFileDialog::ExecuteOnce() {
  auto* pName = m_pDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (pName) QTimer::singleShot(0, pName, [pName] { pName->selectAll(); });
  const int iResult = m_pDialog->exec();
  if (pName && pName->completer() && pName->completer()->popup()) pName->completer()->popup()->hide();
  return iResult;
}
