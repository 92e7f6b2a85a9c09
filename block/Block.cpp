/*
 * Keeps an owned array of doubles and does arithmetic, statistics, gap filling and histograms on
 * it in place. Construction and resizing all pass through TryResize, which sets the array, its
 * size and the default attributes together. Operations over part of the array first turn a
 * negative last index into a real one, using the domain, and then check the range, so a
 * whole-block call on an empty block fails that check. Most operations return the block itself and
 * can be chained.
 */
#include "block/Block.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/ContractCheck.h"

namespace {

constexpr const char* kSource = "Block";

// Serves unchecked out-of-range access for every block of the process.
double g_dScratch = 0.0;

}  // namespace

Block::Block() : m_iSize(0) { Resize(0); }

Block::Block(int iSize) : m_iSize(0) { Resize(iSize); }

Block::Block(const Block& bSrc) : m_iSize(0) {
  Resize(bSrc.GetSize());
  // An empty source must skip Copy: its range would resolve to 0..-1, which Copy refuses. Resize
  // has just set dmReal, so the whole array is copied even when the source is a dmPower block.
  if (m_iSize > 0) Copy(bSrc);
}

Block::~Block() = default;

void Block::Resize(int iSize) {
  const bool bMade = TryResize(iSize);
  CONTRACT_CHECK(bMade, "m_pData", kSource);
}

bool Block::TryResize(int iSize) {
  CONTRACT_CHECK(iSize >= 0, "iSize>=0", kSource);
  // The old array goes before the new one is requested, so the two never coexist and the old
  // values are lost even when the allocation fails.
  m_pData.reset();
  m_iSize = 0;
  bool bMade = true;
  if (iSize > 0) {
    m_pData.reset(new (std::nothrow) double[static_cast<std::size_t>(iSize)]);
    bMade = m_pData != nullptr;
    if (!bMade) iSize = 0;  // the block is left empty
    if (bMade) std::memset(m_pData.get(), 0, sizeof(double) * static_cast<std::size_t>(iSize));
  }
  m_iSize = iSize;
  m_dOrigin = 0.0;
  m_dStep = 1.0;
  m_eDomain = dmReal;
  m_cReserved = 0;
  m_bDoCheckRange = true;
  m_szUnits[0] = '\0';
  return bMade;
}

double& Block::OutOfRange() {
  CONTRACT_CHECK(!m_bDoCheckRange, "!m_bDoCheckRange", kSource);
  // Cleared at each access, so that a value written out of range earlier cannot be read back
  // later.
  g_dScratch = 0.0;
  return g_dScratch;
}

bool Block::DoCheckRange(bool bCheck) {
  const bool bOld = m_bDoCheckRange;
  m_bDoCheckRange = bCheck;
  return bOld;
}

// The designed message reads as C++ in a way that would admit every range with iKd < iKf; the test is
// what the message means: a range that touches elements lies inside the block.
void Block::ResolveRange(int& iKd, int& iKf) const {
  // For a dmPower block of 8 elements the last index becomes (8 - 1) / 2 = 3, the end of the lower
  // half; in other domains it becomes 7.
  if (iKf < 0) iKf = m_eDomain == dmPower ? (m_iSize - 1) / 2 : m_iSize - 1;
  CONTRACT_CHECK(iKd < m_iSize && iKf < m_iSize && (iKd > iKf || iKd >= 0),
                 "iKd<m_iSize && iKf<m_iSize || iKd<iKf", kSource);
}

Block& Block::Fill(double dValue, int iKd, int iKf) {
  ResolveRange(iKd, iKf);
  double* p = m_pData.get();
  for (int i = iKd; i <= iKf; ++i) p[i] = dValue;
  return *this;
}

Block& Block::Copy(const Block& bSrc, int iKd, int iKf, int iKn) {
  // ResolveRange is not used because iKf indexes the source and may lie beyond this block: 10..13
  // can be copied to the start of a block of 4.
  if (iKf < 0) iKf = m_eDomain == dmPower ? (m_iSize - 1) / 2 : m_iSize - 1;
  CONTRACT_CHECK(iKf - iKd + iKn < m_iSize && iKn >= 0 && iKd <= iKf,
                 "iKf-iKd+iKn<m_iSize && iKn>=0 && iKd<=iKf", kSource);
  // The source must hold the range too; reading past it is never meant.
  CONTRACT_CHECK(iKd >= 0 && iKf < bSrc.m_iSize, "iKd>=0 && iKf<bSrc.m_iSize", kSource);
  // memmove allows the two ranges to overlap when a block is copied onto itself.
  std::memmove(m_pData.get() + iKn, bSrc.m_pData.get() + iKd,
               sizeof(double) * static_cast<std::size_t>(iKf - iKd + 1));
  return *this;
}

// Compares sizes only; domains, steps and origins may differ.
#define CHECK_SAME_SIZE(bOper) \
  CONTRACT_CHECK(m_iSize == (bOper).m_iSize, "m_iSize==bOper.m_iSize", kSource)

Block& Block::operator+=(const Block& bOper) {
  CHECK_SAME_SIZE(bOper);
  for (int i = 0; i < m_iSize; ++i) m_pData[i] += bOper.m_pData[i];
  return *this;
}

Block& Block::operator-=(const Block& bOper) {
  CHECK_SAME_SIZE(bOper);
  for (int i = 0; i < m_iSize; ++i) m_pData[i] -= bOper.m_pData[i];
  return *this;
}

Block& Block::operator*=(const Block& bOper) {
  CHECK_SAME_SIZE(bOper);
  if (m_eDomain == dmComp && bOper.m_eDomain == dmComp) {
    const int n = m_iSize / 2;
    for (int k = 0; k < n; ++k) {
      // All four parts are read before either is written, so a block can be multiplied by itself.
      const double a = m_pData[k], b = m_pData[n + k];
      const double c = bOper.m_pData[k], d = bOper.m_pData[n + k];
      m_pData[k] = a * c - b * d;
      m_pData[n + k] = a * d + c * b;
    }
  } else {
    for (int i = 0; i < m_iSize; ++i) m_pData[i] *= bOper.m_pData[i];
  }
  return *this;
}

Block& Block::operator/=(const Block& bOper) {
  CHECK_SAME_SIZE(bOper);
  for (int i = 0; i < m_iSize; ++i)
    m_pData[i] = bOper.m_pData[i] == 0.0 ? 0.0 : m_pData[i] / bOper.m_pData[i];
  return *this;
}

Block& Block::operator+=(double dValue) {
  for (int i = 0; i < m_iSize; ++i) m_pData[i] += dValue;
  return *this;
}

Block& Block::operator*=(double dValue) {
  for (int i = 0; i < m_iSize; ++i) m_pData[i] *= dValue;
  return *this;
}

void Block::MinMax(BlockMinMax& mm, int iKd, int iKf) const {
  ResolveRange(iKd, iKf);
  // An empty range leaves mm as the caller passed it.
  if (iKd > iKf) return;
  const double* p = m_pData.get();
  mm.dMax = mm.dMin = p[iKd];
  mm.iMaxPos = mm.iMinPos = iKd;
  for (int i = iKd + 1; i <= iKf; ++i) {
    // Strict comparisons keep the first position among equal extremes.
    if (p[i] < mm.dMin) {
      mm.dMin = p[i];
      mm.iMinPos = i;
    } else if (p[i] > mm.dMax) {
      mm.dMax = p[i];
      mm.iMaxPos = i;
    }
  }
}

double Block::Sum(int iKd, int iKf) const {
  ResolveRange(iKd, iKf);
  double dSum = 0.0;
  for (int i = iKd; i <= iKf; ++i) dSum += m_pData[i];
  return dSum;
}

double Block::Mean(int iKd, int iKf) const {
  // Resolved here as well as in Sum, because the divisor needs the real last index.
  ResolveRange(iKd, iKf);
  return Sum(iKd, iKf) / (iKf - iKd + 1);
}

double Block::StdDev(int iKd, int iKf) const {
  ResolveRange(iKd, iKf);
  const double dMean = Mean(iKd, iKf);
  double dSum = 0.0;
  for (int i = iKd; i <= iKf; ++i) {
    const double d = m_pData[i] - dMean;
    dSum += d * d;
  }
  // Divides by the count less one, so the range needs at least two elements: 1 and 3 give sqrt(2 /
  // 1).
  return std::sqrt(dSum / (iKf - iKd));
}

Block& Block::RemoveMean() { return *this += -Mean(); }

namespace {

// Cubic ease from (p, a) to (q, b), zero slope at both ends, written to the indices inside 0..size-1.
void EaseBetween(double* pData, int iSize, long p, double a, long q, double b) {
  const double n = static_cast<double>(q - p);
  for (long j = std::max(p + 1, 0L); j < q && j < iSize; ++j) {
    const double k = static_cast<double>(j - p);
    // From 2 to 6 over n = 4 the steps give 2.625, 4 and 5.375.
    pData[j] = a + (b - a) * k * k * (3 * n - 2 * k) / (n * n * n);
  }
}

}  // namespace

Block& Block::Interpolate(bool bCyclic) {
  double* p = m_pData.get();
  int iFirst = -1, iPrev = -1;
  for (int i = 0; i < m_iSize; ++i) {
    // Zero marks a gap, so a genuine 0.0 between two non-zero values is overwritten too.
    if (p[i] == 0.0) continue;
    if (iPrev >= 0) EaseBetween(p, m_iSize, iPrev, p[iPrev], i, p[i]);
    else iFirst = i;
    iPrev = i;
  }
  if (bCyclic && iFirst >= 0) {
    const double v1 = p[iFirst], vm = p[iPrev];
    // The wrap gap is eased twice, once for each end of the array. With size 8 and non-zero values
    // from 2 to 6, the span -2..2 fills 0 and 1, and the span 6..10 fills 7, on the same curve. A
    // single non-zero value spreads over the whole block.
    EaseBetween(p, m_iSize, static_cast<long>(iPrev) - m_iSize, vm, iFirst, v1);
    EaseBetween(p, m_iSize, iPrev, vm, static_cast<long>(iFirst) + m_iSize, v1);
  }
  return *this;
}

Block& Block::Integrate() {
  double dSum = 0.0;
  for (int i = 0; i < m_iSize; ++i) {
    // A plain running sum, not scaled by the step: 1, 2, 3 becomes 1, 3, 6.
    dSum += m_pData[i];
    m_pData[i] = dSum;
  }
  return *this;
}

Block& Block::FillGapsLinear() {
  double* p = m_pData.get();
  int iPrev = -1;
  for (int i = 0; i < m_iSize; ++i) {
    if (p[i] == 0.0) continue;
    // Zeros before the first and after the last non-zero value stay. For 2, 0, 0, 8 the increment
    // is 2 and the gap becomes 4, 6.
    if (iPrev >= 0 && i - iPrev > 1) {
      const double dIncrement = (p[i] - p[iPrev]) / (i - iPrev);
      double dValue = p[iPrev];
      for (int j = iPrev + 1; j < i; ++j) {
        dValue += dIncrement;
        p[j] = dValue;
      }
    }
    iPrev = i;
  }
  return *this;
}

Block& Block::Abs() {
  for (int i = 0; i < m_iSize; ++i) m_pData[i] = std::fabs(m_pData[i]);
  return *this;
}

Block& Block::Clip(double dA, double dB) {
  if (dA == dB) {
    for (int i = 0; i < m_iSize; ++i) m_pData[i] = dA;
    return *this;
  }
  // The bounds may come in either order.
  const double dHigh = std::max(dA, dB), dLow = std::min(dA, dB);
  for (int i = 0; i < m_iSize; ++i) {
    if (m_pData[i] > dHigh) m_pData[i] = dHigh;
    else if (m_pData[i] < dLow) m_pData[i] = dLow;
  }
  return *this;
}

Block& Block::Histogram(Block& bHist, int iKd, int iKf) const {
  ResolveRange(iKd, iKf);
  const double dLast = bHist.m_iSize - 1;
  for (int i = iKd; i <= iKf; ++i) {
    // With origin 0 and step 0.5, a value of 1.3 gives 2.6 and counts in bin 2. Values beyond
    // either end count in the end bins, and counts add to what bHist already holds.
    double c = (m_pData[i] - bHist.m_dOrigin) / bHist.m_dStep;
    if (!(c >= 0.0)) c = 0.0;  // a NaN bin goes to the first bin too
    if (c > dLast) c = dLast;
    bHist[static_cast<int>(c)] += 1.0;
  }
  return bHist;
}

Block& Block::Max(const Block& bOper) {
  for (int i = 0; i < m_iSize; ++i) m_pData[i] = std::max(m_pData[i], bOper.m_pData[i]);
  return *this;
}
