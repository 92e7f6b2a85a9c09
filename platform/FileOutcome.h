#pragma once

#include <string>

// How a file operation ended, with its cause when it failed: the system's words ("No space left on
// device") or the reader's ("not a WAV file"). The cause travels with the result, so that the front end
// showing the failure tells why, whatever the message's words.
struct FileOutcome {
  bool bOk = true;
  std::string sCause;  // empty when it succeeded, or when nothing is known
  int iErrno = 0;      // the system's error number when the cause is one, else 0

  explicit operator bool() const { return bOk; }

  static FileOutcome Done() { return {}; }
  static FileOutcome FromErrno(int iErrno);  // the system's text for the number
  static FileOutcome Refused(std::string sCause);
  static FileOutcome OutOfMemory();  // "not enough memory", ENOMEM
};
