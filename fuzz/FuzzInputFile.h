#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// The readers under test take a path: each fuzzer writes every input to one temporary file of its own,
// /tmp/NAME-XXXXXX, made at the first input and removed when the process exits. Returns its path.
inline const char* WriteFuzzInput(const char* pszName, const std::uint8_t* pData, std::size_t nSize) {
  static char s_szPath[256] = "";
  if (!*s_szPath) {
    std::snprintf(s_szPath, sizeof s_szPath, "/tmp/%s-XXXXXX", pszName);
    const int iFd = mkstemp(s_szPath);
    if (iFd < 0) std::abort();
    close(iFd);
    std::atexit([] { unlink(s_szPath); });
  }
  std::FILE* pFile = std::fopen(s_szPath, "wb");
  if (!pFile) std::abort();
  if (nSize) std::fwrite(pData, 1, nSize, pFile);
  std::fclose(pFile);
  return s_szPath;
}
