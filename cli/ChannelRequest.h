#pragma once

#include <string>

// What --channel asks for.
enum class ChannelUse {
  One,   // one channel: a word of the window's dialog or a number
  All,   // every channel, one rhythm for all
  Each,  // every channel, a rhythm of its own for each
};

struct ChannelRequest {
  ChannelUse eUse = ChannelUse::All;
  int iChannel = 0;    // from 0, for One
  bool bWord = false;  // "left" or "right": the dialog's answer, for the files the WAV reader takes
};

// "left", "right", a number N from 1 to 1024, "all" or "each"; false for any other word.
bool ChannelRequestFromWord(const std::string& sWord, ChannelRequest& request);
