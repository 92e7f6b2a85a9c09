/*
 * Turns a modulation kind's name or digit into its index and back, through one table whose order
 * is the numbering.
 */
#include "cli/KindName.h"

#include <cctype>

namespace {

constexpr const char* kKindNames[] = {"Amplitude", "Detonation", "Amp+Det", "Distortion", "Frequency", "Amp+Freq"};

bool EqualsIgnoringCase(const std::string& sText, const char* pszName) {
  std::size_t i = 0;
  for (; i < sText.size() && pszName[i]; ++i)
    if (std::tolower(static_cast<unsigned char>(sText[i])) != std::tolower(static_cast<unsigned char>(pszName[i])))
      return false;
  // Both texts must end together, so that Amp does not match Amp+Det.
  return i == sText.size() && !pszName[i];
}

}  // namespace

int KindFromName(const std::string& sName) {
  if (sName.size() == 1 && sName[0] >= '0' && sName[0] <= '5') return sName[0] - '0';
  for (int i = 0; i < 6; ++i)
    if (EqualsIgnoringCase(sName, kKindNames[i])) return i;
  return -1;
}

// The index is not checked, so the -1 of KindFromName must not be passed on.
const char* KindName(int iKind) { return kKindNames[iKind]; }
