/*
 * Keeps the channel chooser in use behind a pointer that is never null, so callers take the
 * reference without a check.
 */
#include "platform/TChannelChoice.h"

namespace {

class KeepChannel : public TChannelChoice {
 public:
  void Execute(const std::string&, int*) override {}
};

KeepChannel g_KeepChannel;
TChannelChoice* g_pChoice = &g_KeepChannel;

}  // namespace

void TChannelChoice::ExecuteOf(const std::string&, int nChannels, int* pChannel) {
  // With nChannels 4, both -1 and 4 become 0, while 3 stays.
  if (pChannel && (*pChannel < 0 || *pChannel >= nChannels)) *pChannel = 0;
}

TChannelChoice& ChannelChoice() { return *g_pChoice; }

TChannelChoice* SetChannelChoice(TChannelChoice* pChoice) {
  TChannelChoice* pOld = g_pChoice;
  g_pChoice = pChoice ? pChoice : &g_KeepChannel;
  return pOld;
}
