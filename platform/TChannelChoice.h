#pragma once

#include <string>

// Asks which channel of a two-channel sound file to keep ("Channel to use"): 0 the first (left), 1 the
// second (right). Execute stores the answer in *pChannel; the default button is the channel not used
// last time (*pChannel != 0: Left, otherwise Right). The window shows its dialog, the command-line
// program answers from its --channel option, tests script the answer.
class TChannelChoice {
 public:
  virtual ~TChannelChoice() = default;
  virtual void Execute(const std::string& sFileName, int* pChannel) = 0;
  // A file of nChannels channels, more than two: *pChannel from 0 to nChannels - 1, the channel used last
  // time offered first. Where nothing is asked, a channel out of range becomes the first.
  virtual void ExecuteOf(const std::string& sFileName, int nChannels, int* pChannel);
};

// The installed implementation (by default one that keeps *pChannel as it is). SetChannelChoice(nullptr)
// restores the default; the previous one is returned.
TChannelChoice& ChannelChoice();
TChannelChoice* SetChannelChoice(TChannelChoice* pChoice);
