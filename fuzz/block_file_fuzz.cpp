// Block files from arbitrary bytes: Block::Load with the whole file and with a range, then
// MorphCoeffs::Import onto an envelope drawn into a picture. Checks that a load never claims more than the
// zero-fill cap beyond the bytes present, and that an import leaves either the old envelope or finite
// values normalised to 0..1 with the seam at 0.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "block/Block.h"
#include "block/BlockFile.h"
#include "rhythm/SeamlessCo.h"
#include "tests/support/TestImage.h"

namespace {

// One file per process, removed when the fuzzer exits.
struct FuzzFile {
  FuzzFile() {
    const char* pszDir = std::getenv("TMPDIR");
    sPath = std::string(pszDir && *pszDir ? pszDir : "/tmp") + "/block_file_fuzz-" + std::to_string(getpid()) +
            ".env";
  }
  ~FuzzFile() { std::remove(sPath.c_str()); }
  std::string sPath;
};

const std::string& FilePath() {
  static const FuzzFile file;
  return file.sPath;
}

void Check(bool bCondition) {
  if (!bCondition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  const std::string& sFile = FilePath();
  std::FILE* f = std::fopen(sFile.c_str(), "wb");
  if (!f) return 0;
  const bool bWritten = std::fwrite(pData, 1, nSize, f) == nSize;
  if (std::fclose(f) != 0 || !bWritten) return 0;

  // Values may start anywhere the header says, even inside the header.
  const long long iPresent = static_cast<long long>((nSize + 7) / 8);
  Block b;
  if (b.Load(sFile.c_str())) Check(b.GetSize() >= 1 && b.GetSize() <= kBlockFileMaxZeroFill + iPresent);
  Block part;
  if (part.Load(sFile.c_str(), 1, 3)) Check(part.GetSize() == 3);

  TestImage img(369, 145);
  SeamlessCo env(&img, 0.5);
  if (env.Import(sFile.c_str())) {
    for (int i = 0; i < 369; ++i) Check(std::isfinite(env[i]) && env[i] >= -1e-9 && env[i] <= 1 + 1e-9);
    Check(env[369] == 0.0);
  } else {
    for (int i = 0; i < 370; ++i) Check(env[i] == 0.5);
  }
  return 0;
}
