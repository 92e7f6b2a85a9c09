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

// The channel a --channel word keeps: "left" 0, "right" 1 (of a two-channel file, as the window's dialog),
// a number N from 1 to 1024 the channel N - 1; -1 for any other word.
int ChannelIndex(const std::string& sWord);
// The words --channel takes, for messages (ChannelRequestFromWord's).
extern const char* const kChannelWords;

// "left", "right", a number N from 1 to 1024, "all" or "each"; false for any other word.
bool ChannelRequestFromWord(const std::string& sWord, ChannelRequest& request);
