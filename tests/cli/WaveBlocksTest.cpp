#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cli/WaveBlocks.h"
#include "tests/support/TempFolder.h"

namespace {

void Put32(std::vector<std::uint8_t>& v, std::uint32_t u) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

void Chunk(std::vector<std::uint8_t>& v, const char* pszId, std::uint32_t nSize, std::size_t nBytes) {
  v.insert(v.end(), pszId, pszId + 4);
  Put32(v, nSize);
  v.insert(v.end(), nBytes, 1);
}

}  // namespace

// A head is enough to run from a pipe only when the reader's chunk walk meets the format and then the
// data header within it: not when a chunk before them reaches past the head, when the data comes first
// or when the format's fields are cut off.
TEST(WaveBlocks, HeaderWithinHeadOnlyWhenTheWalkStaysInIt) {
  TempFolder folder;
  struct Case {
    const char* pszName;
    std::vector<std::pair<const char*, std::uint32_t>> chunks;  // id and declared size, 16 bytes written
    std::int64_t nHead;
    bool bWithin;
  };
  const std::vector<Case> cases = {
      {"plain", {{"fmt ", 16}, {"data", 1000}}, 200, true},
      {"list first", {{"LIST", 16}, {"fmt ", 16}, {"data", 1000}}, 200, true},
      {"list past the head", {{"LIST", 100000}, {"fmt ", 16}, {"data", 1000}}, 200, false},
      {"data first", {{"data", 16}, {"fmt ", 16}, {"data", 1000}}, 200, false},
      {"format cut off", {{"fmt ", 16}, {"data", 1000}}, 30, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    std::vector<std::uint8_t> bytes = {'R', 'I', 'F', 'F'};
    Put32(bytes, 100000);
    bytes.insert(bytes.end(), {'W', 'A', 'V', 'E'});
    std::int64_t iDataOffset = 0;
    for (const auto& [pszId, nSize] : c.chunks) {
      if (std::string(pszId) == "data") iDataOffset = static_cast<std::int64_t>(bytes.size()) + 8;
      Chunk(bytes, pszId, nSize, 16);
    }
    bytes.resize(400, 0);
    const std::string sFile = folder / "head.wav";
    WriteBytes(sFile, bytes);
    EXPECT_EQ(HeaderWithinHead(sFile.c_str(), c.nHead, iDataOffset), c.bWithin);
  }
}
