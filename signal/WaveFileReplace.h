#pragma once

#include <functional>

// Writes a file so that a failure never costs the old one: the bytes go to a temporary file in the
// target's folder, which is flushed, synced and renamed over the target only when every byte was
// written. A symbolic link is followed (its target is replaced, the link stays); an existing target
// keeps its permission bits (and its owner where allowed); a target the user may not write is refused.
// A target that exists but is not a regular file (a pipe, a device) is written in place.
//
// fnWrite writes the whole contents to the descriptor it gets and returns false on any error.
// Returns false when anything failed; the temporary file is then removed.
bool ReplaceFile(const char* pszFileName, const std::function<bool(int iFd)>& fnWrite);

// Writes all nBytes to iFd, retrying short writes; false on an error.
bool WriteAll(int iFd, const void* pData, std::size_t nBytes);
