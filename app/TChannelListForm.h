#pragma once

#include <string>

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

// "Channel to use" for a file of more than two channels: the file's name, the channels "1" to N in a
// list and OK, laid out as the two-channel dialog is. Without cancel, as that one: Esc and a close
// request do nothing.
class TChannelListForm : public QDialog {
  Q_OBJECT

 public:
  TChannelListForm();

  // Shows sFileName with *pChannel (when in range, else the first) chosen; OK stores the channel chosen.
  void Execute(const std::string& sFileName, int nChannels, int* pChannel);

  QLineEdit* FileEdit;
  QComboBox* ChannelList;
  QPushButton* OkButton;

 protected:
  void reject() override {}
  void closeEvent(QCloseEvent* pEvent) override;
  void showEvent(QShowEvent* pEvent) override;
};
