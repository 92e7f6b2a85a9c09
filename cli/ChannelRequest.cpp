/*
 * Turns a --channel word into a request: "all" and "each" are matched first, and any other word
 * goes through ChannelIndex, whose -1 leaves the caller's request untouched.
 */
#include "cli/ChannelRequest.h"

const char* const kChannelWords = "left, right, all, each or a channel number from 1 to 1024";

int ChannelIndex(const std::string& sWord) {
  if (sWord == "left") return 0;
  if (sWord == "right") return 1;
  int iNumber = 0;
  for (char c : sWord) {
    // Testing the size before each further digit keeps a long number from overflowing: "10250"
    // stops at its last digit, while "1025" alone falls to the range test below.
    if (c < '0' || c > '9' || iNumber > 1024) return -1;
    iNumber = iNumber * 10 + (c - '0');
  }
  return !sWord.empty() && sWord[0] != '0' && iNumber >= 1 && iNumber <= 1024 ? iNumber - 1 : -1;
}

bool ChannelRequestFromWord(const std::string& sWord, ChannelRequest& request) {
  if (sWord == "all" || sWord == "each") {
    request = {sWord == "all" ? ChannelUse::All : ChannelUse::Each, 0, false};
    return true;
  }
  const int iChannel = ChannelIndex(sWord);
  if (iChannel < 0) return false;
  request = {ChannelUse::One, iChannel, sWord == "left" || sWord == "right"};
  return true;
}
