#include <cmath>

#include "block/Block.h"
#include "rhythm/MorphCoeffs.h"

namespace {

bool AllFinite(const Block& b) {
  const double* p = b.Data();
  for (int i = 0; i < b.GetSize(); ++i)
    if (!std::isfinite(p[i])) return false;
  return true;
}

}  // namespace

// The values are normalised to 0..1 and resampled onto the W editable points: picked when the file holds
// more than W, copied when it holds W, spread and eased between when it holds fewer. A file whose values
// are not all finite, or whose range does not normalise to finite values (wider than the double range,
// or so narrow that its inverse overflows), is not taken: the curve would be unusable.
bool MorphCoeffs::Import(const char* pszFile) { return ImportWithCause(pszFile).bOk; }

FileOutcome MorphCoeffs::ImportWithCause(const char* pszFile) {
  Block bFile;
  if (FileOutcome load = bFile.LoadWithCause(pszFile); !load) return load;
  const int n = bFile.GetSize();
  if (!AllFinite(bFile)) return FileOutcome::Refused("its values are not all finite");
  BlockMinMax mm;
  bFile.MinMax(mm, 0, n - 1);
  if (mm.dMax == mm.dMin) return FileOutcome::Refused("its values are flat");
  bFile += -mm.dMin;
  bFile *= 1 / (mm.dMax - mm.dMin);
  if (!AllFinite(bFile)) return FileOutcome::Refused("its range does not normalise to finite values");

  Resize(m_iCount);
  const int W = GetCount();
  if (n > W) {
    const double dRatio = static_cast<double>(n) / W;
    for (int i = 0; i < W; ++i) (*this)[i] = bFile[static_cast<int>(std::floor(i * dRatio))];
  } else if (n == W) {
    for (int i = 0; i < W; ++i) (*this)[i] = bFile[i];
  } else {
    const double dRatio = static_cast<double>(W) / n;
    for (int j = 0; j < n; ++j) (*this)[static_cast<int>(std::floor(j * dRatio))] = bFile[j];
    Interpolate(false);
  }
  Redraw();
  return FileOutcome::Done();
}
