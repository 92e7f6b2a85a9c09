/*
 * Exact, case-sensitive tests of output words; an empty word fails both.
 */
#include "cli/RhythmSettings.h"

bool IsBitsWord(const std::string& sWord) {
  return sWord == "16" || sWord == "24" || sWord == "32" || sWord == "float";
}

bool IsNormalizeWord(const std::string& sWord) { return sWord == "peak" || sWord == "off"; }
