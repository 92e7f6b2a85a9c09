#pragma once

#include <string>

class SeamlessCo;

// Envelope files through the window's Import and Save; false after a message. A file that cannot be
// imported is "Can not import FILE (no block file, or its values are flat or not finite)", unless it is
// too large for the memory: "Can not load FILE: not enough memory". A failed save is "Can not create
// FILE" with its cause.
bool ImportEnvelope(const std::string& sFile, SeamlessCo& envelope);
bool SaveEnvelope(const std::string& sFile, const SeamlessCo& envelope);
