#include "soundfile/StreamReadIo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// A stream of n bytes, each its offset's low bits mixed, handed out at most nPiece at a time (as a pipe
// does); a failure at iFailAt when given.
struct Source {
  explicit Source(std::int64_t n, std::size_t nPiece = 70000, std::int64_t iFailAt = -1)
      : bytes(static_cast<std::size_t>(n)), nPiece(nPiece), iFailAt(iFailAt) {
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 11);
  }
  StreamReadIo::Reader Reader() {
    return [this](char* p, std::size_t n) -> std::int64_t {
      if (iFailAt >= 0 && iAt >= iFailAt) return -1;
      std::size_t nGive = std::min({n, nPiece, bytes.size() - static_cast<std::size_t>(iAt)});
      if (iFailAt >= 0) nGive = std::min(nGive, static_cast<std::size_t>(iFailAt - iAt));
      std::copy_n(bytes.begin() + iAt, nGive, p);
      iAt += static_cast<std::int64_t>(nGive);
      return static_cast<std::int64_t>(nGive);
    };
  }
  std::string At(std::int64_t i, std::size_t n) const { return std::string(bytes.begin() + i, bytes.begin() + i + n); }
  std::vector<char> bytes;
  std::size_t nPiece;
  std::int64_t iFailAt;
  std::int64_t iAt = 0;
};

struct Io {
  explicit Io(Source& source) : stream(source.Reader()), io(StreamReadIo::Io()) {}
  std::string Read(std::size_t n) {
    std::string s(n, '\0');
    s.resize(static_cast<std::size_t>(io.read(s.data(), static_cast<sf_count_t>(n), &stream)));
    return s;
  }
  sf_count_t Seek(sf_count_t i, int iWhence = SEEK_SET) { return io.seek(i, iWhence, &stream); }
  StreamReadIo stream;
  SF_VIRTUAL_IO io;
};

}  // namespace

// While the header is parsed, it seeks back anywhere in what it read and jumps a little on; a long jump
// reads as the end. After it, the decoder reads on (short jumps read through), and a seek back before
// the bytes kept reads nothing.
TEST(StreamReadIo, OpeningKeepsItsBytesThenTheStreamReadsOn) {
  Source source(40 << 20);
  Io io(source);
  EXPECT_EQ(io.Read(12), source.At(0, 12));
  EXPECT_EQ(io.Seek(0), 0);
  EXPECT_EQ(io.Read(100), source.At(0, 100));
  EXPECT_EQ(io.Seek(900000, SEEK_CUR), 900100);  // a chunk skipped: read through
  EXPECT_EQ(io.Read(8), source.At(900100, 8));
  EXPECT_EQ(io.io.get_filelen(&io.stream), SF_COUNT_MAX);  // as for a pipe, until its end
  EXPECT_FALSE(io.stream.CutShort());
  io.Seek(30 << 20);  // past a long sound
  EXPECT_EQ(io.Read(8), "");
  EXPECT_TRUE(io.stream.CutShort());
  EXPECT_EQ(io.Seek(-1, SEEK_END), -1);  // no length yet
  EXPECT_EQ(io.Seek(44), 44);
  EXPECT_EQ(io.Read(8), source.At(44, 8));
  io.stream.EndOpening();

  io.Seek(5 << 20);
  EXPECT_EQ(io.Read(300000), source.At(5 << 20, 300000));
  io.Seek(3 << 20);  // behind, but among the last bytes kept
  EXPECT_EQ(io.Read(10), source.At(3 << 20, 10));
  EXPECT_EQ(io.Read(4), source.At((3 << 20) + 10, 4));
  io.Seek(30 << 20);
  EXPECT_EQ(io.Read(10), source.At(30 << 20, 10));
  EXPECT_FALSE(io.stream.SoughtBack());
  io.Seek(2 << 20);  // behind the last bytes kept, after the head
  EXPECT_EQ(io.Read(10), "");
  EXPECT_TRUE(io.stream.SoughtBack());
  EXPECT_EQ(io.Seek(100), 100);  // the head stays
  EXPECT_EQ(io.Read(10), source.At(100, 10));
  EXPECT_FALSE(io.stream.Failed());
}

// Drained to its end, the stream gives its length, and the kept bytes (the head, the last ones) at their
// places for a second parse, which learns when it reads a byte not kept.
TEST(StreamReadIo, KeptBytesAfterTheEnd) {
  constexpr std::int64_t kLength = (24 << 20) + 12345;
  Source source(kLength);
  Io io(source);
  EXPECT_EQ(io.Read(1000), source.At(0, 1000));
  io.stream.EndOpening();
  io.Seek(4 << 20);
  io.Read(10);
  ASSERT_TRUE(io.stream.Drain());
  EXPECT_TRUE(io.stream.Ended());
  EXPECT_EQ(io.stream.Length(), kLength);
  EXPECT_EQ(io.io.get_filelen(&io.stream), kLength);

  KeptBytesIo kept(io.stream);
  SF_VIRTUAL_IO k = KeptBytesIo::Io();
  const auto read = [&](sf_count_t iAt, std::size_t n) {
    k.seek(iAt, SEEK_SET, &kept);
    std::string s(n, '\0');
    s.resize(static_cast<std::size_t>(k.read(s.data(), static_cast<sf_count_t>(n), &kept)));
    return s;
  };
  EXPECT_EQ(k.get_filelen(&kept), kLength);
  EXPECT_EQ(read(10, 500), source.At(10, 500));
  const std::int64_t iTail = kLength - static_cast<std::int64_t>(StreamReadIo::kKeptBytes);
  EXPECT_EQ(read(iTail, 70000), source.At(iTail, 70000));
  EXPECT_EQ(read(kLength - 8, 100), source.At(kLength - 8, 8));  // to the end, no further
  EXPECT_FALSE(kept.ReadUnkept());
  EXPECT_EQ(read(iTail - 4, 8), std::string(4, '\0') + source.At(iTail, 4));
  EXPECT_TRUE(kept.ReadUnkept());
}

// Drained with a reader that keeps what follows: those bytes are read back from it, and the last ones
// kept here before them stay as they were.
TEST(StreamReadIo, DrainedBytesFromTheReadersKeeping) {
  constexpr std::int64_t kLength = 20 << 20;
  Source source(kLength);
  Io io(source);
  io.Read(100);
  io.stream.EndOpening();
  io.Seek(6 << 20);
  io.Read(10);
  const std::int64_t iDrainedFrom = io.stream.Length();
  ASSERT_TRUE(io.stream.Drain([&](std::int64_t iAt, char* p, std::size_t n) {
    if (iAt < iDrainedFrom) return false;
    std::copy_n(source.bytes.begin() + iAt, n, p);
    return true;
  }));
  EXPECT_EQ(io.stream.Length(), kLength);
  std::string s(3000, '\0');
  EXPECT_TRUE(io.stream.CopyKept(iDrainedFrom - 1000, s.data(), s.size()));
  EXPECT_EQ(s, source.At(iDrainedFrom - 1000, 3000));
  EXPECT_TRUE(io.stream.CopyKept(kLength - 10, s.data(), 10));
  EXPECT_EQ(s.substr(0, 10), source.At(kLength - 10, 10));
}

// A stream that fails is said so; what came before it was read.
TEST(StreamReadIo, AFailingStreamIsSaid) {
  Source source(1 << 20, 70000, 200000);
  Io io(source);
  io.stream.EndOpening();
  EXPECT_EQ(io.Read(300000).size(), 200000u);
  EXPECT_TRUE(io.stream.Failed());
  EXPECT_FALSE(io.stream.Drain());
}
