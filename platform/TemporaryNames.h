#pragma once

// Names of temporary files that a SIGINT, SIGTERM or SIGHUP must not leave behind. The first Arm installs
// a handler for each of these signals whose action is still the default one (a program's own handler
// stays in charge of its signal); the handler unlinks every armed name, async-signal-safely, and then lets
// the signal end the process as it would have. SIGKILL cannot be caught: against it only an unnamed file
// helps.
namespace TemporaryNames {

// Arms the name (at most kMaxName bytes) in the folder iDirFd; the slot to disarm, or -1 when every
// slot is taken (the name is then not covered).
constexpr int kMaxName = 63;
int Arm(int iDirFd, const char* pszName);
void Disarm(int iSlot);

}  // namespace TemporaryNames
