/*
 * Asks which channel of a sound file to keep and writes the answer through the caller's pointer.
 * Execute stores that pointer and runs the dialog modally; a button click goes to Choose, which
 * writes 0 or 1 before accept() ends exec(). ExecuteOf hands files with more channels to a second
 * dialog, built at the first such request and then reused.
 */
#include "app/TChannelForm.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>

#include "app/FormControls.h"
#include "app/TChannelListForm.h"

TChannelForm* ChannelForm = nullptr;

TChannelForm::TChannelForm(QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint) {
  FileEdit = NewChannelDialogFrame(this);
  LeftButton = new QPushButton(QStringLiteral("Left"), this);
  LeftButton->setGeometry(24, 40, 75, 25);
  RightButton = new QPushButton(QStringLiteral("Right"), this);
  RightButton->setGeometry(111, 40, 75, 25);
  // Enter always means the default button, whichever button has the focus.
  LeftButton->setAutoDefault(false);
  RightButton->setAutoDefault(false);
  setTabOrder(LeftButton, RightButton);
  setTabOrder(RightButton, FileEdit);

  connect(LeftButton, &QPushButton::clicked, this, [this] { Choose(0); });
  connect(RightButton, &QPushButton::clicked, this, [this] { Choose(1); });
}

// Defined here, where TChannelListForm is a complete type: the unique_ptr member cannot delete a
// type that is only forward-declared.
TChannelForm::~TChannelForm() = default;

TChannelListForm& TChannelForm::ListForm() {
  if (!m_pListForm) m_pListForm = std::make_unique<TChannelListForm>();
  return *m_pListForm;
}

void TChannelForm::ExecuteOf(const std::string& sFileName, int nChannels, int* pChannel) {
  ListForm().Execute(sFileName, nChannels, pChannel);
}

void TChannelForm::Execute(const std::string& sFileName, int* pChannel) {
  m_pChannel = pChannel;
  FileEdit->setText(QString::fromStdString(sFileName));
  // A null pChannel counts as channel 0, so Right becomes the default.
  const bool bLeftDefault = pChannel && *pChannel != 0;
  LeftButton->setDefault(bLeftDefault);
  RightButton->setDefault(!bLeftDefault);
  LeftButton->setFocus();
  exec();
}

void TChannelForm::Choose(int iChannel) {
  if (m_pChannel) *m_pChannel = iChannel;
  accept();
}

void TChannelForm::closeEvent(QCloseEvent* pEvent) { pEvent->ignore(); }

void TChannelForm::showEvent(QShowEvent* pEvent) {
  CentreOnScreen(this);
  QDialog::showEvent(pEvent);
}
