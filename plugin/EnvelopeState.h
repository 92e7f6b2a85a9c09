#pragma once

#include <string>

#include "plugin/EngineSettings.h"

// The envelope as the plugin's saved state and from files.

// The points as text: every value, seam last, in full double precision, so reading back gives the bits.
std::string EnvelopeText(const EnvelopePoints& points);
// Reads what EnvelopeText writes; false (points untouched) unless it is exactly that many finite numbers.
bool EnvelopeFromText(const std::string& sText, EnvelopePoints& points);

// Reads an envelope file: a block file (.env, as the window saves it; imported as the window imports it)
// or a preset written by tamborel-cli --write-preset (its "envelope"). False with the reason in sError,
// points untouched. Reads the file: not for the audio thread.
bool EnvelopeFromFile(const std::string& sFile, EnvelopePoints& points, std::string& sError);
