#pragma once

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "platform/qt/QtCanvas.h"

// Controls placed as the forms' layout tables give them: edits 57 x 21 and labels that size themselves
// to their text, as the toolkit's do, with the label's access key focusing its edit.
inline QPushButton* NewButton(QWidget* pParent, const char* pszCaption, int x, int y, int w, int h) {
  auto* pButton = new QPushButton(QString::fromUtf8(pszCaption), pParent);
  pButton->setGeometry(x, y, w, h);
  return pButton;
}

inline QLineEdit* NewEdit(QWidget* pParent, const char* pszText, int x, int y) {
  auto* pEdit = new QLineEdit(QString::fromUtf8(pszText), pParent);
  pEdit->setGeometry(x, y, 57, 21);
  return pEdit;
}

inline QLabel* NewLabel(QWidget* pParent, const char* pszCaption, int x, int y, QLineEdit* pBuddy) {
  auto* pLabel = new QLabel(QString::fromUtf8(pszCaption), pParent);
  pLabel->setBuddy(pBuddy);
  pLabel->move(x, y);
  pLabel->adjustSize();
  return pLabel;
}

// Where the toolkit's dialogs stand when shown: centred on the screen.
inline void CentreOnScreen(QWidget* pDialog) {
  if (const QScreen* pScreen = QGuiApplication::primaryScreen()) {
    const QRect r = pScreen->availableGeometry();
    pDialog->move(r.center() - QPoint(pDialog->frameGeometry().width() / 2, pDialog->frameGeometry().height() / 2));
  }
}

// The frame the channel dialogs share: "Channel to use", its size, and the read-only field that names the
// file (returned).
inline QLineEdit* NewChannelDialogFrame(QDialog* pDialog) {
  pDialog->setWindowTitle(QStringLiteral("Channel to use"));
  pDialog->setFont(QtCanvas::Font());
  pDialog->setFixedSize(203, 68);
  auto* pFileEdit = new QLineEdit(pDialog);
  pFileEdit->setGeometry(8, 8, 193, 21);
  pFileEdit->setReadOnly(true);
  return pFileEdit;
}
