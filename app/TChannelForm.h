#pragma once

#include <QDialog>

#include "platform/TChannelChoice.h"

class QLineEdit;
class QPushButton;

// "Channel to use": which channel of a two-channel file to keep. A fixed dialog without cancel: Esc and
// a close request do nothing, only Left or Right end it.
class TChannelForm : public QDialog, public TChannelChoice {
  Q_OBJECT

 public:
  explicit TChannelForm(QWidget* pParent = nullptr);

  // Shows sFileName and waits for Left (0) or Right (1) into *pChannel. The default button is the
  // channel not used last time: Left when *pChannel is not 0, Right otherwise.
  void Execute(const std::string& sFileName, int* pChannel) override;

  QLineEdit* FileEdit;
  QPushButton* LeftButton;
  QPushButton* RightButton;

 protected:
  void reject() override {}
  void closeEvent(QCloseEvent* pEvent) override;
  void showEvent(QShowEvent* pEvent) override;

 private:
  void Choose(int iChannel);

  int* m_pChannel = nullptr;
};

extern TChannelForm* ChannelForm;
