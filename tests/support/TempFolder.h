/*
 * Gives a test its own folder on disk, and reads and writes whole files as raw bytes. The folder
 * lives as long as the TempFolder object, and its / operator makes the full paths that WriteBytes
 * and ReadBytes take.
 */
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// A fresh folder for one test's files, removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder() {
    std::string sTemplate = (std::filesystem::temp_directory_path() / "tamborel-test-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself. If it fails, m_Path stays empty and the
    // destructor removes nothing.
    if (mkdtemp(sTemplate.data())) m_Path = sTemplate;
  }
  ~TempFolder() {
    std::error_code ec;
    // The error_code form reports a failure instead of throwing, which would end the program from
    // a destructor.
    if (!m_Path.empty()) std::filesystem::remove_all(m_Path, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string operator/(const std::string& sName) const { return (m_Path / sName).string(); }
  const std::filesystem::path& Path() const { return m_Path; }
  // The names in the folder, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_Path))
      names.push_back(entry.path().filename().string());
    // Directory order is unspecified, so tests can compare the list only once sorted.
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path m_Path;
};

inline void WriteBytes(const std::string& sFile, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(sFile, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty vector, just like an empty file.
inline std::vector<std::uint8_t> ReadBytes(const std::string& sFile) {
  std::ifstream in(sFile, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
