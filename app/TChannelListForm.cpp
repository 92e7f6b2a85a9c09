/*
 * Lets the user pick one channel of a file from a numbered list. Execute refills the list for each
 * file, runs the dialog modally and reads the chosen entry once exec() returns, so one instance
 * serves file after file.
 */
#include "app/TChannelListForm.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "app/FormControls.h"

TChannelListForm::TChannelListForm()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint) {
  FileEdit = NewChannelDialogFrame(this);
  ChannelList = new QComboBox(this);
  ChannelList->setGeometry(24, 40, 75, 25);
  ChannelList->setAccessibleName(QStringLiteral("Channel"));
  OkButton = new QPushButton(QStringLiteral("OK"), this);
  OkButton->setGeometry(111, 40, 75, 25);
  OkButton->setDefault(true);
  setTabOrder(ChannelList, OkButton);
  setTabOrder(OkButton, FileEdit);
  connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TChannelListForm::Execute(const std::string& sFileName, int nChannels, int* pChannel) {
  FileEdit->setText(QString::fromStdString(sFileName));
  ChannelList->clear();
  for (int i = 1; i <= nChannels; ++i) ChannelList->addItem(QString::number(i));
  // The list shows numbers from 1 but the index counts from 0: with 6 channels, a *pChannel of 5
  // selects "6", while 6 or -1 falls back to "1".
  ChannelList->setCurrentIndex(pChannel && *pChannel >= 0 && *pChannel < nChannels ? *pChannel : 0);
  ChannelList->setFocus();
  exec();
  // Entry "3" is stored as 2.
  if (pChannel) *pChannel = ChannelList->currentIndex();
}

void TChannelListForm::closeEvent(QCloseEvent* pEvent) { pEvent->ignore(); }

// Centred on the screen, as the two-channel dialog is.
void TChannelListForm::showEvent(QShowEvent* pEvent) {
  CentreOnScreen(this);
  QDialog::showEvent(pEvent);
}
