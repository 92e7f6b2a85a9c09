#pragma once

// Descriptors 0, 1 and 2 as the program found them. Started with one of them closed, the program would
// give its number to the first file it opens, and what it writes to standard output would go into that
// file. OpenMissingStandardStreams, first thing, opens /dev/null on each closed one and remembers it, so
// that reading or writing "-" there is refused instead.
void OpenMissingStandardStreams();
bool WasStandardInputClosed();
bool WasStandardOutputClosed();
