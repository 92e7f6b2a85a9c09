#pragma once

#include <string>

// Why the last file operation of this thread failed, in the system's words ("No space left on device",
// "not a regular file"), for a front end that shows more than the designed message. Each reading or
// writing operation clears it when it starts and notes the first cause it meets.
void ClearFileFailure();
void NoteFileFailure(int iErrno);  // the system's text for the error number; 0 notes nothing
void NoteFileFailure(const char* pszReason);
// Empty when nothing was noted since the last clear.
const std::string& LastFileFailure();
