#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// Byte strings of WAV files, put together chunk by chunk, and a scratch folder to write them into.
namespace wavetest {

inline std::string Le16(unsigned v) { return {char(v & 0xFF), char((v >> 8) & 0xFF)}; }
inline std::string Le32(std::uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }

// A chunk as it lies in the file: tag, size, contents and the pad byte of an odd size.
inline std::string Chunk(const std::string& sTag, const std::string& sBody) {
  std::string s = sTag + Le32(static_cast<std::uint32_t>(sBody.size())) + sBody;
  if (sBody.size() % 2) s += '\0';
  return s;
}

// The 16 bytes of the format fields.
inline std::string FormatFields(unsigned iTag, unsigned nChannels, std::uint32_t nRate, unsigned nBits) {
  const unsigned nAlign = nChannels * (nBits / 8);
  return Le16(iTag) + Le16(nChannels) + Le32(nRate) + Le32(nRate * nAlign) + Le16(nAlign) + Le16(nBits);
}

// The 40 bytes of an extensible format record with the given sub-format tag (1 PCM, 3 float).
inline std::string ExtensibleFields(unsigned nChannels, std::uint32_t nRate, unsigned nBits,
                                    unsigned iSubTag) {
  return FormatFields(0xFFFE, nChannels, nRate, nBits) + Le16(22) + Le16(nBits) + Le32(0) + Le16(iSubTag) +
         std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
}

// "RIFF" size "WAVE" followed by the chunks (already laid out).
inline std::string Riff(const std::string& sChunks) {
  return "RIFF" + Le32(static_cast<std::uint32_t>(sChunks.size() + 4)) + "WAVE" + sChunks;
}

inline std::string Wave(unsigned iTag, unsigned nChannels, std::uint32_t nRate, unsigned nBits,
                        const std::string& sData) {
  return Riff(Chunk("fmt ", FormatFields(iTag, nChannels, nRate, nBits)) + Chunk("data", sData));
}

inline std::string Samples16(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += Le16(static_cast<unsigned>(v) & 0xFFFF);
  return s;
}

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream is(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(is), std::istreambuf_iterator<char>()};
}

// A fresh folder, removed with everything in it. Files written with Write are also copied into the
// folder named by TAMBOREL_WAVE_CORPUS when that is set: the fuzzer's seed corpus.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string sTemplate = (std::filesystem::temp_directory_path() / "wavetest-XXXXXX").string();
    m_Path = mkdtemp(sTemplate.data()) ? sTemplate : std::string();
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::permissions(m_Path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_Path, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return m_Path; }

  std::string Write(const std::string& sName, const std::string& sBytes) const {
    const std::filesystem::path path = m_Path / sName;
    std::ofstream(path, std::ios::binary) << sBytes;
    if (const char* pszCorpus = std::getenv("TAMBOREL_WAVE_CORPUS"))
      std::ofstream(std::filesystem::path(pszCorpus) / sName, std::ios::binary) << sBytes;
    return path.string();
  }

 private:
  std::filesystem::path m_Path;
};

}  // namespace wavetest
