#pragma once

#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

// A modal file dialog of the window: Qt's own, so that options, default suffixes and the overwrite
// question behave the same everywhere. It is built once and remembers its folder between runs.
class TFileDialog {
 public:
  enum TKind { fdOpen, fdSave };
  enum TOption {
    ofOverwritePrompt = 1,  // ask before replacing a file (save)
    ofHideReadOnly = 2,     // no "open read-only" box: Qt's dialog has none
    ofPathMustExist = 4,    // the folder must exist
    ofFileMustExist = 8,    // the file must exist
  };

  // Filters as "Sound files (*.wav)", the first one chosen; sDefaultExt without the dot.
  TFileDialog(QWidget* pOwner, TKind eKind, const QString& sDefaultExt, const QStringList& filters, int iOptions);
  TFileDialog(const TFileDialog&) = delete;
  TFileDialog& operator=(const TFileDialog&) = delete;

  // Shows the dialog; true when a file was chosen.
  bool Execute();
  QString FileName() const { return m_sFileName; }
  int Options() const { return m_iOptions; }
  QFileDialog* Dialog() const { return m_pDialog; }

 private:
  int ExecuteOnce();

  QFileDialog* m_pDialog;  // owned by pOwner
  int m_iOptions;
  QString m_sFileName;
};
