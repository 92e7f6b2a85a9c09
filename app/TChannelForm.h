#pragma once

#include <memory>

#include <QDialog>

#include "platform/TChannelChoice.h"

class QLineEdit;
class QPushButton;
class TChannelListForm;

// "Channel to use": which channel of a two-channel file to keep. A fixed dialog without cancel: Esc and
// a close request do nothing, only Left or Right end it. A file of more than two channels is asked about
// by a dialog of its own (TChannelListForm).
class TChannelForm : public QDialog, public TChannelChoice {
  Q_OBJECT

 public:
  explicit TChannelForm(QWidget* pParent = nullptr);
  ~TChannelForm() override;

  // Shows sFileName and waits for Left (0) or Right (1) into *pChannel. The default button is the
  // channel not used last time: Left when *pChannel is not 0, Right otherwise.
  void Execute(const std::string& sFileName, int* pChannel) override;
  void ExecuteOf(const std::string& sFileName, int nChannels, int* pChannel) override;
  // The dialog of files of more than two channels, made when first asked for.
  TChannelListForm& ListForm();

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
  std::unique_ptr<TChannelListForm> m_pListForm;
};

extern TChannelForm* ChannelForm;
