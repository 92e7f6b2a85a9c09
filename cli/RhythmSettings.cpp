#include "cli/RhythmSettings.h"

const char* const kChannelWords = "left or right";

int ChannelIndex(const std::string& sWord) {
  if (sWord == "left") return 0;
  if (sWord == "right") return 1;
  return -1;
}
