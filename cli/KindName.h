#pragma once

#include <string>

// The modulation kind named as the window's radio items ("Amplitude", "Detonation", "Amp+Det",
// "Distortion", "Frequency", "Amp+Freq", any letter case) or by its index "0" to "5"; -1 for anything else.
int KindFromName(const std::string& sName);

// The radio item's name of a kind 0 to 5.
const char* KindName(int iKind);
