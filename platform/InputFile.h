#pragma once

#include <sys/stat.h>

#include <string>

// Opens a file to read from without waiting on it: a FIFO no one writes to holds a plain open forever,
// and a device may hold the reads. The open does not block, and only what fstat calls a regular file is
// kept (pipes too when eKinds says so, for readers that take a stream).
enum class InputKinds { RegularOnly, RegularOrPipe };

// The descriptor (close-on-exec; blocking again, except a pipe's: see below), or -1 with the cause in
// sCause: the system's words, or "not a regular file". st gets the file's status. A pipe comes back still
// non-blocking, so that its reader can tell one nobody writes to (a read gives 0 at once) from one whose
// writer has yet to write (EAGAIN).
int OpenInputFile(const char* pszPath, struct stat& st, std::string& sCause,
                  InputKinds eKinds = InputKinds::RegularOnly);

// Makes a descriptor block again; false when it cannot.
bool MakeBlocking(int iFd);
