#pragma once

#include "platform/TChannelChoice.h"

// The channel question of two-channel files, answered from --channel instead of the dialog. Installs
// itself for its lifetime.
class TConsoleChannelChoice : public TChannelChoice {
 public:
  explicit TConsoleChannelChoice(int iChannel);  // 0 left, 1 right
  ~TConsoleChannelChoice() override;
  TConsoleChannelChoice(const TConsoleChannelChoice&) = delete;
  TConsoleChannelChoice& operator=(const TConsoleChannelChoice&) = delete;

  void Execute(const std::string& sFileName, int* pChannel) override;

 private:
  int m_iChannel;
  TChannelChoice* m_pPrevious;
};
