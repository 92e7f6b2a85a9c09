#include "soundfile/FlacParts.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "soundfile/FlacHeaderOfLibsndfile.h"
#include "soundfile/FlacPartEncoder.h"
#include "soundfile/Md5.h"
#include "threads/ThreadStart.h"

namespace {

constexpr int kPieceFrames = 1 << 14;  // frames the source fills a call
constexpr std::int64_t kPartBytes = 1 << 20;  // samples a part, at four bytes each
// The MD5 of the whole stream is taken on one thread and bounds the writer: beyond eight encoders (and
// one core each for it and the caller) more do not help.
constexpr int kMaxEncoders = 8;
// The threads' stacks: libFLAC's encoder keeps its buffers on the heap and its locals take a few kB; the
// hasher and the writer call little. Full-sized stacks would take room that a tight address space needs.
constexpr std::size_t kEncoderStackBytes = 1 << 20;

int WriteAll(int iFd, const std::uint8_t* p, std::size_t n, off_t iAt = -1) {
  while (n > 0) {
    const ssize_t nWritten = iAt < 0 ? ::write(iFd, p, n) : ::pwrite(iFd, p, n, iAt);
    if (nWritten < 0 && errno == EINTR) continue;
    if (nWritten <= 0) return nWritten < 0 ? errno : ENOSPC;
    p += nWritten;
    n -= static_cast<std::size_t>(nWritten);
    if (iAt >= 0) iAt += nWritten;
  }
  return 0;
}

void PutBigEndian(std::uint8_t* p, int nBytes, std::uint64_t v) {
  for (int i = nBytes - 1; i >= 0; --i, v >>= 8) p[i] = static_cast<std::uint8_t>(v);
}

// The caller fills parts in order; workers pack and encode them, as many at once as there are encoders;
// one thread hashes them in order, another writes them in order. A part's place is free again once it is
// both hashed and written. Without threads the caller does each stage of each part in turn. Memory that
// runs out on any thread ends every thread and is told on the caller's as std::bad_alloc.
class PartsRun {
 public:
  PartsRun(int iFd, const SoundFileLayout& layout, FrameSource& source, const FlacPartsPlan& plan)
      : m_iFd(iFd),
        m_Layout(layout),
        m_Source(source),
        m_Plan(plan),
        m_nParts((layout.nFrames + plan.nPartFrames - 1) / plan.nPartFrames),
        m_Parts(static_cast<std::size_t>(std::min<std::int64_t>(plan.nEncoders + 4, m_nParts))) {}
  ~PartsRun() { Stop(); }
  PartsRun(const PartsRun&) = delete;
  PartsRun& operator=(const PartsRun&) = delete;

  bool Run(std::string& sReason) {
    if (!StartThreads()) RunAlone();
    else RunThreaded();
    if (m_bNoMemory) throw std::bad_alloc();
    if (!m_sFailure.empty()) sReason = m_sFailure;
    return m_sFailure.empty();
  }

  std::uint32_t MinFrame() const { return m_uMinFrame; }
  std::uint32_t MaxFrame() const { return m_uMaxFrame; }
  std::array<std::uint8_t, 16> Digest() { return m_Md5.Finish(); }

 private:
  std::int64_t Places() const { return static_cast<std::int64_t>(m_Parts.size()); }
  FlacPart& PartOf(std::int64_t iPart) { return m_Parts[static_cast<std::size_t>(iPart % Places())]; }

  void Fill(std::int64_t iPart, FlacPart& part) {
    const std::int64_t iFirst = iPart * m_Plan.nPartFrames;
    part.iPart = iPart;
    part.nFrames = static_cast<int>(std::min(m_Plan.nPartFrames, m_Layout.nFrames - iFirst));
    part.samples.resize(static_cast<std::size_t>(part.nFrames) * m_Layout.nChannels);
    part.hashed.resize(part.samples.size() * static_cast<std::size_t>(DepthBytes()));
    part.bPacked = part.bEncoded = false;
    for (int i = 0; i < part.nFrames; i += kPieceFrames)
      m_Source.FillInt(iFirst + i, std::min(kPieceFrames, part.nFrames - i),
                       part.samples.data() + static_cast<std::size_t>(i) * m_Layout.nChannels);
  }

  int DepthBytes() const { return m_Layout.eDepth == SampleDepth::Pcm16 ? 2 : 3; }

  // The samples from 32-bit scale to the depth's, and their bytes for the MD5 (the top ones of each), into
  // the room Fill made.
  void Pack(FlacPart& part) const {
    const int nBytes = DepthBytes();
    const int iShift = 32 - 8 * nBytes;
    std::uint8_t* pOut = part.hashed.data();
    for (std::int32_t& s : part.samples) {
      s >>= iShift;
      const std::uint32_t u = static_cast<std::uint32_t>(s);
      pOut[0] = static_cast<std::uint8_t>(u);
      pOut[1] = static_cast<std::uint8_t>(u >> 8);
      if (nBytes == 3) pOut[2] = static_cast<std::uint8_t>(u >> 16);
      pOut += nBytes;
    }
  }

  void Hash(const FlacPart& part) { m_Md5.Add(part.hashed.data(), part.hashed.size()); }

  // The part's frames after the ones before; false when it failed.
  bool Put(const FlacPart& part) {
    if (!part.sFailure.empty()) return Fail(part.sFailure);
    if (const int iErrno = WriteAll(m_iFd, part.frames.data(), part.frames.size())) return Fail(std::strerror(iErrno));
    m_uMinFrame = std::min(m_uMinFrame, part.uMinFrame);
    m_uMaxFrame = std::max(m_uMaxFrame, part.uMaxFrame);
    return true;
  }

  bool Fail(const std::string& sWhy) {
    const std::lock_guard<std::mutex> lock(m_FailureMutex);
    if (m_sFailure.empty()) m_sFailure = sWhy;
    return false;
  }

  void RunAlone() {
    FlacPartEncoder encoder;
    FlacPart& part = m_Parts[0];
    for (std::int64_t p = 0; p < m_nParts; ++p) {
      Fill(p, part);
      Pack(part);
      Hash(part);
      encoder.Encode(m_Layout, m_Plan.nPartFrames, part);
      if (!Put(part)) return;
    }
  }

  bool StartThreads() {
    if (m_nParts < 2) return false;
    // Nothing is filled yet: if one cannot start, the started ones end and the caller does it all.
    try {
      m_Threads.reserve(static_cast<std::size_t>(m_Plan.nEncoders) + 2);
      for (int k = 0; k < m_Plan.nEncoders; ++k) m_Threads.emplace_back([this] { Work(); }, kEncoderStackBytes);
      m_Threads.emplace_back([this] { HashInOrder(); });
      m_Threads.emplace_back([this] { WriteInOrder(); });
    } catch (const std::system_error&) {
      Stop();
      return false;
    } catch (const std::bad_alloc&) {
      Stop();
      return false;
    }
    return true;
  }

  // Called on the thread memory ran out on: every thread ends, the caller tells it.
  void NoMemory() {
    {
      const std::lock_guard<std::mutex> lock(m_Mutex);
      m_bNoMemory = true;
    }
    Stop(false);
  }

  // Every thread told to end; the caller also waits for them.
  void Stop(bool bJoin = true) {
    {
      const std::lock_guard<std::mutex> lock(m_Mutex);
      m_bStop = true;
    }
    for (std::condition_variable* p : {&m_Filled, &m_Packed, &m_Encoded, &m_Freed}) p->notify_all();
    if (!bJoin) return;
    m_Threads.clear();  // each joined as it goes
  }

  void RunThreaded() {
    for (std::int64_t p = 0; p < m_nParts; ++p) {
      {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Freed.wait(lock, [&] { return m_bStop || p < std::min(m_nHashed, m_nWritten) + Places(); });
        if (m_bStop) break;
      }
      try {
        Fill(p, PartOf(p));
      } catch (...) {  // the source's own failure (memory): the threads end before it goes on up
        Stop();
        throw;
      }
      {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        m_nFilled = p + 1;
      }
      m_Filled.notify_one();
    }
    {
      std::unique_lock<std::mutex> lock(m_Mutex);
      m_Freed.wait(lock, [&] { return m_bStop || (m_nWritten == m_nParts && m_nHashed == m_nParts); });
    }
    Stop();
  }

  void Work() {
    FlacPartEncoder encoder;
    for (;;) {
      std::int64_t p;
      {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Filled.wait(lock, [&] { return m_bStop || m_nClaimed < m_nFilled; });
        if (m_bStop) return;
        p = m_nClaimed++;
      }
      FlacPart& part = PartOf(p);
      Pack(part);
      {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        part.bPacked = true;
      }
      m_Packed.notify_one();  // only the hasher waits for it
      try {
        encoder.Encode(m_Layout, m_Plan.nPartFrames, part);
      } catch (const std::bad_alloc&) {
        return NoMemory();
      }
      {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        part.bEncoded = true;
      }
      m_Encoded.notify_one();  // only the writer waits for it
    }
  }

  void HashInOrder() {
    for (std::int64_t p = 0; p < m_nParts; ++p) {
      FlacPart& part = PartOf(p);
      {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Packed.wait(lock, [&] { return m_bStop || (p < m_nClaimed && part.iPart == p && part.bPacked); });
        if (m_bStop) return;
      }
      Hash(part);
      {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        m_nHashed = p + 1;
      }
      m_Freed.notify_one();  // only the caller waits for it
    }
  }

  void WriteInOrder() {
    for (std::int64_t p = 0; p < m_nParts; ++p) {
      FlacPart& part = PartOf(p);
      {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Encoded.wait(lock, [&] { return m_bStop || (p < m_nClaimed && part.iPart == p && part.bEncoded); });
        if (m_bStop) return;
      }
      if (!Put(part)) return Stop(false);
      {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        m_nWritten = p + 1;
      }
      m_Freed.notify_one();
    }
  }

  const int m_iFd;
  const SoundFileLayout& m_Layout;
  FrameSource& m_Source;
  const FlacPartsPlan m_Plan;
  const std::int64_t m_nParts;
  std::vector<FlacPart> m_Parts;  // part p in m_Parts[p % size]
  std::vector<SmallStackThread> m_Threads;
  Md5 m_Md5;
  std::uint32_t m_uMinFrame = std::numeric_limits<std::uint32_t>::max(), m_uMaxFrame = 0;

  std::mutex m_Mutex;
  std::condition_variable m_Filled, m_Packed, m_Encoded, m_Freed;  // each waited for by its own
  std::int64_t m_nFilled = 0, m_nClaimed = 0, m_nHashed = 0, m_nWritten = 0;  // parts so far, in order
  bool m_bStop = false, m_bNoMemory = false;

  std::mutex m_FailureMutex;
  std::string m_sFailure;
};

}  // namespace

namespace FlacParts {

FlacPartsPlan PlanFor(const SoundFileLayout& layout) {
  FlacPartsPlan plan;
  const std::int64_t nFrames = kPartBytes / (4 * std::max(1, layout.nChannels));
  plan.nPartFrames = std::max<std::int64_t>(kPieceFrames, nFrames / kPieceFrames * kPieceFrames);
  // Two threads beside the encoders hash and write; one thread asked for leaves the encoding to libsndfile.
  const int nThreads = layout.nThreads > 0 ? layout.nThreads : static_cast<int>(std::thread::hardware_concurrency());
  plan.nEncoders = layout.nThreads == 1 ? 0 : std::clamp(nThreads - 2, 1, kMaxEncoders);
  return plan;
}

bool Takes(const SoundFileLayout& layout, const FlacPartsPlan& plan) {
  return layout.sContainer == "flac" && SoundFileWriter::HoldsDepth("flac", layout.eDepth) && plan.nEncoders >= 1 &&
         plan.nPartFrames > 0 && plan.nPartFrames % kBlockFrames == 0 &&
         plan.nPartFrames <= std::numeric_limits<int>::max() / 8 && layout.nFrames >= 2 * plan.nPartFrames;
}

bool Write(int iFd, const SoundFileLayout& layout, FrameSource& source, const FlacPartsPlan& plan,
           std::string& sReason) {
  if (!Takes(layout, plan)) {
    sReason = "no such output";
    return false;
  }
  std::vector<std::uint8_t> header;
  if (!FlacHeaderOfLibsndfile::Make(layout, header, sReason)) return false;
  if (const int iErrno = WriteAll(iFd, header.data(), header.size())) {
    sReason = std::strerror(iErrno);
    return false;
  }
  PartsRun run(iFd, layout, source, plan);
  if (!run.Run(sReason)) return false;
  using namespace FlacHeaderOfLibsndfile;
  PutBigEndian(&header[kMinFrameSizeAt], 3, run.MinFrame());
  PutBigEndian(&header[kMaxFrameSizeAt], 3, run.MaxFrame());
  const std::uint64_t uTotal = static_cast<std::uint64_t>(layout.nFrames);
  header[kTotalSamplesAt] = static_cast<std::uint8_t>((header[kTotalSamplesAt] & 0xF0) | ((uTotal >> 32) & 0x0F));
  PutBigEndian(&header[kTotalSamplesAt + 1], 4, uTotal & 0xFFFFFFFFu);
  const std::array<std::uint8_t, 16> digest = run.Digest();
  std::copy(digest.begin(), digest.end(), header.begin() + kMd5At);
  if (const int iErrno = WriteAll(iFd, header.data(), header.size(), 0)) {
    sReason = std::strerror(iErrno);
    return false;
  }
  return true;
}

}  // namespace FlacParts
