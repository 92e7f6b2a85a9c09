/*
 * Maps modulation kinds to their texts and back through one table, whose order must match
 * RhythmKind because the index is the kind.
 */
#include "rhythm/RhythmKinds.h"

#include <cctype>

namespace {

constexpr const char* kNames[kRhythmKindCount] = {"Amplitude",  "Detonation", "Amp+Det",
                                                  "Distortion", "Frequency",  "Amp+Freq"};

bool EqualsIgnoringCase(const std::string& sText, const char* pszName) {
  std::size_t i = 0;
  for (; i < sText.size() && pszName[i]; ++i)
    if (std::tolower(static_cast<unsigned char>(sText[i])) != std::tolower(static_cast<unsigned char>(pszName[i])))
      return false;
  // Both must end together, so "Amp" does not match "Amp+Det".
  return i == sText.size() && !pszName[i];
}

}  // namespace

const char* RhythmKindName(int iKind) { return kNames[iKind]; }

int RhythmKindFromName(const std::string& sName) {
  // "5" gives 5; "6" falls through to the names and yields -1.
  if (sName.size() == 1 && sName[0] >= '0' && sName[0] < '0' + kRhythmKindCount) return sName[0] - '0';
  for (int i = 0; i < kRhythmKindCount; ++i)
    if (EqualsIgnoringCase(sName, kNames[i])) return i;
  return -1;
}
