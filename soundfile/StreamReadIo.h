#pragma once

#include <sndfile.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// libsndfile's reads of a stream read once, front to back (standard input from a pipe). While the
// header is parsed (opening), every byte read is kept, so that the parse may seek back anywhere in it;
// a jump more than kLongJump on, or past kHeadLimit, reads as the end (the jump past a long sound to the
// chunks after it: those are read from the kept bytes once the stream has ended, see KeptBytesIo). After
// the opening the stream is read on as the decoder asks, the last kKeptBytes kept for its short seeks back
// and for the chunks after the sound (with what the reader keeps of the rest, see Drain).
class StreamReadIo {
 public:
  static constexpr std::int64_t kHeadLimit = 64 << 20;
  static constexpr std::int64_t kLongJump = 1 << 20;
  static constexpr std::size_t kKeptBytes = 4 << 20;
  // The stream's next bytes into p, at most n: how many, 0 at its end, -1 when it fails.
  using Reader = std::function<std::int64_t(char* p, std::size_t n)>;
  explicit StreamReadIo(Reader fnRead);
  static SF_VIRTUAL_IO Io();

  // The header is parsed: the bytes read on from now are kept only as the last kKeptBytes.
  void EndOpening();
  // Reads the stream to its end, for the chunks after the sound and its length; false when it fails.
  // With fnReadKept, the bytes from here on are kept by the reader, which fnReadKept(iAt, p, n) reads
  // back (false when it cannot), and the last bytes kept here stay as they are.
  using ReadKept = std::function<bool(std::int64_t iAt, char* p, std::size_t n)>;
  bool Drain(ReadKept fnReadKept = {});
  // What was read: the opening's bytes, and how many in all.
  const std::vector<char>& Head() const { return m_Head; }
  std::int64_t Length() const { return m_nRead; }
  // The bytes from iAt kept (the head's, the last ones, the drained ones) into p; false when some were not
  // kept (zeros).
  bool CopyKept(std::int64_t iAt, char* p, std::size_t n) const;
  bool Ended() const { return m_bEnded; }
  // The opening met a long jump: the header's parse did not see what lies beyond.
  bool CutShort() const { return m_bCutShort; }
  // The stream failed (the reader's -1), or a seek went back to bytes no longer kept.
  bool Failed() const { return m_bFailed; }
  bool SoughtBack() const { return m_bSoughtBack; }

 private:
  sf_count_t Read(void* pData, sf_count_t n);
  sf_count_t Seek(sf_count_t iOffset, int iWhence);
  // Reads more of the stream into the head (opening) or the ring; false at its end or on failure.
  bool Pull();
  // The ring's bytes from iFrom (within it) into p.
  void CopyFromRing(std::int64_t iFrom, char* p, std::size_t n) const;

  Reader m_fnRead;
  bool m_bOpening = true;
  bool m_bEnded = false, m_bFailed = false, m_bCutShort = false, m_bSoughtBack = false;
  std::vector<char> m_Head;
  std::unique_ptr<char[]> m_pRing;  // bytes m_nRead - m_nInRing .. m_nRead, at their offset modulo its size
  std::size_t m_nInRing = 0;
  std::int64_t m_nRead = 0;  // bytes taken from the stream
  std::int64_t m_iPos = 0;   // libsndfile's position
  ReadKept m_fnReadKept;      // the bytes from m_iDrainedFrom on, when the reader keeps them
  std::int64_t m_iDrainedFrom = 0;
};

// libsndfile's reads of a stream that has ended, from what StreamReadIo kept: its head and its tail in
// place, nothing between (zeros), at the stream's length; for the header's parse only, which reads no
// sample. Whether the parse read any byte that was not kept tells whether it saw the stream as it was.
class KeptBytesIo {
 public:
  explicit KeptBytesIo(const StreamReadIo& stream) : m_Stream(stream) {}
  static SF_VIRTUAL_IO Io();
  bool ReadUnkept() const { return m_bReadUnkept; }

 private:
  const StreamReadIo& m_Stream;
  std::int64_t m_iPos = 0;
  bool m_bReadUnkept = false;
};
