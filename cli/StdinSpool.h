#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/FileOutcome.h"

// Standard input copied into a temporary file: the WAV reader seeks, a pipe cannot. The file has no name
// (or loses it as soon as it is made), so that nothing remains after the spool, whatever ends the process;
// readers reach it through its descriptor's path. It can be filled whole at once, or a head first and
// the rest as a reader comes to it; or standard input can be read on through it as a stream, the file
// keeping what is read only for as long as the input may be needed again.
class StdinSpool {
 public:
  StdinSpool() = default;
  ~StdinSpool();
  StdinSpool(const StdinSpool&) = delete;
  StdinSpool& operator=(const StdinSpool&) = delete;

  // Copies all of standard input; fails with the cause when it cannot.
  FileOutcome Fill() { return Fill(INT64_MAX); }
  // Copies standard input until the file holds nBytes or the input ends.
  FileOutcome Fill(std::int64_t nBytes);
  // Bytes in the file, and whether they are all the input had.
  std::int64_t Size() const { return m_nSize; }
  bool Whole() const { return m_bEnded; }
  // Gives the file's space back once nothing will read it again: it is left empty.
  void Drop();
  // Standard input in order from its first byte, into p (at most n): those the file holds, then those
  // read on, which the file keeps too while it keeps. How many, 0 at the end, -1 when the input fails
  // (Fill's outcome then says why).
  std::int64_t ReadNext(char* p, std::size_t n);
  // The bytes ReadNext gives are no longer kept once it has given those the file holds, and the file is
  // then left empty (asked from any thread). So too when the file cannot take them.
  void StopKeeping() { m_bStopKeeping = true; }
  // Whether the file holds every byte ReadNext has given.
  bool HoldsAll() const { return m_bKeeping && m_iKeptFrom == 0; }
  // The bytes ReadNext gives from now on are kept (all of them again, when it still holds all).
  void KeepOn();
  // Kept bytes of the input from iAt into p (n of them); false when the file does not hold them all.
  bool ReadKept(std::int64_t iAt, char* p, std::size_t n) const;
  const FileOutcome& KeepFailure() const { return m_KeepFailure; }
  const FileOutcome& InputFailure() const { return m_Failure; }
  // /proc/self/fd/N (or /dev/fd/N): a path that opens the spooled file.
  const std::string& Path() const { return m_sPath; }

 private:
  FileOutcome Open();
  FileOutcome Append(const char* p, std::size_t n);
  int m_iFd = -1;
  std::string m_sPath;
  std::int64_t m_nSize = 0;
  bool m_bEnded = false;
  std::vector<char> m_Buffer;
  FileOutcome m_Failure;  // a failure stays: the file then holds less than the input
  std::int64_t m_iNext = 0;      // ReadNext's position in the input
  std::int64_t m_iKeptFrom = 0;  // the input's offset of the file's first byte
  bool m_bKeeping = true;
  std::atomic<bool> m_bStopKeeping{false};  // asked from another thread
  FileOutcome m_KeepFailure;
};
