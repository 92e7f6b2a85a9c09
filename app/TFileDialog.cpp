#include "app/TFileDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

TFileDialog::TFileDialog(QWidget* pOwner, TKind eKind, const QString& sDefaultExt, const QString& sFilter,
                         int iOptions)
    : m_pDialog(new QFileDialog(pOwner)), m_iOptions(iOptions) {
  m_pDialog->setOption(QFileDialog::DontUseNativeDialog);
  m_pDialog->setWindowTitle(eKind == fdOpen ? QStringLiteral("Open") : QStringLiteral("Save As"));
  m_pDialog->setAcceptMode(eKind == fdOpen ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  m_pDialog->setFileMode((iOptions & ofFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  m_pDialog->setOption(QFileDialog::DontConfirmOverwrite, !(iOptions & ofOverwritePrompt));
  m_pDialog->setDefaultSuffix(sDefaultExt);
  m_pDialog->setNameFilter(sFilter);
}

bool TFileDialog::Execute() {
  for (;;) {
    if (m_pDialog->exec() != QDialog::Accepted) return false;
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
