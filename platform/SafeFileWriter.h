#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <sys/types.h>

#include "platform/FileOutcome.h"

// Writes a file so that a failure never damages the one it replaces: the bytes go to a new file in the
// target's folder (so the final rename stays on one file system), which is flushed to the disk and then
// put in the target's place. A symbolic link is followed: the file it points to is replaced, the link stays.
// An existing target keeps its permission bits but the set-id ones (and its owner, where we may set it);
// a new one gets 0666 less the umask, as a plain create gives. A target that we may not write, or a folder,
// is refused, as opening it for writing would be. A target that exists but is not a regular file (a pipe,
// a device), and a regular file whose folder we may not write (so that nothing can be renamed there), are
// written in place, as a plain open-and-truncate would.
//
// Nothing is left behind: the new file has no name until it is complete (O_TMPFILE), and a name only for
// the instant between naming it and renaming it over the target (from Finish to Commit); a SIGINT, SIGTERM
// or SIGHUP then removes it. Where the file system has no unnamed files, the new file is named from the start (a short hidden
// name, so that any target name the file system takes can be saved) and only those signals remove it.
// The first failure's cause is kept: Commit returns it.
class SafeFileWriter {
 public:
  explicit SafeFileWriter(const char* pszFile);
  ~SafeFileWriter();  // an uncommitted temporary file is removed
  SafeFileWriter(const SafeFileWriter&) = delete;
  SafeFileWriter& operator=(const SafeFileWriter&) = delete;

  bool IsOpen() const { return m_iFd >= 0; }
  // The open file, for a library that writes (and seeks) on it itself instead of Write; -1 when not open.
  // The writer still owns it: Commit or the destructor closes it.
  int Descriptor() const { return m_iFd; }
  // False once any write has failed; later writes do nothing.
  bool Write(const void* pData, std::size_t nBytes);
  // A failure of the caller's own (the data cannot be made); later writes do nothing, and Commit fails
  // with this cause unless the writer met one first.
  void Fail(const std::string& sCause);
  // Completes the file beside the target (its bytes on the disk, its permissions set, a temporary name
  // given) without touching the target, so that only the rename is left: several files can be finished
  // first and then put in place together. Fails, the temporary file removed, with the first cause met. A
  // file written in place is finished once closed.
  FileOutcome Finish();
  // Succeeds only when the target now holds every byte written; otherwise the target is as it was (unless
  // it is written in place) and the outcome tells the first cause met, from the opening on. Finishes the
  // file first when Finish was not called.
  FileOutcome Commit();

  // Tests use the named fallback on file systems that have unnamed files.
  static void AllowUnnamedFiles(bool bAllow);

 private:
  bool WithFreshName(const std::function<bool(const char* pszName)>& fnMake);
  bool OpenNamed();
  bool Complete(bool bMayTakeTargetName);
  bool NameTemporary(bool bMayTakeTargetName);
  void Discard();
  void Note(int iErrno);  // the first cause only
  FileOutcome Failure() const { return m_Failure.bOk ? FileOutcome::Refused("") : m_Failure; }

  std::string m_sTarget;
  std::string m_sName;  // the target's name in its folder
  std::string m_sTemp;  // the temporary file's name in the folder, while it has one
  int m_iDirFd = -1;
  int m_iSlot = -1;  // the temporary name's guard against signals
  int m_iFd = -1;
  FileOutcome m_Failure;
  bool m_bFailed = false;
  bool m_bComplete = false;  // finished: only the rename is left
  bool m_bInPlace = false;
  bool m_bUnnamed = false;
  bool m_bKeepMode = false;
  mode_t m_iMode = 0;
  uid_t m_iUid = 0;
  gid_t m_iGid = 0;
};
