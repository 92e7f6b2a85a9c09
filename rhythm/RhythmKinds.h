#pragma once

#include <string>

#include "rhythm/RhythmParameters.h"

// The modulation kinds by name, as the window's "Modulation type" items show them, in the order of
// RhythmKind: "Amplitude", "Detonation", "Amp+Det", "Distortion", "Frequency", "Amp+Freq".
constexpr int kRhythmKindCount = rkAmpFreq + 1;

// The item's text of a kind 0 to 5.
const char* RhythmKindName(int iKind);

// The kind an item's text names in any letter case, or the index "0" to "5"; -1 for anything else.
int RhythmKindFromName(const std::string& sName);
