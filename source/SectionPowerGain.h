#pragma once

// Squared magnitude at normalised frequency dFreq (cycles per sample) of a cascade of iCount all-pole
// sections 1 / (1 + a1[i] z^-1 + a2[i] z^-2), each scaled by dGain.
double SectionPowerGain(const double* a1, const double* a2, int iCount, double dGain, double dFreq);
