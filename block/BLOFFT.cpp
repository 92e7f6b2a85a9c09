// The Fourier transforms of real blocks: a real transform of N points through one complex transform of
// N/2 points and a split step, and an inverse through one complex transform of N points. Both scale so
// that InverseFFT(FFT(x)) == x up to rounding. Layout of a spectrum of N = 2H values, every value scaled
// by 2/sqrt(N): elements 0..H-1 the real parts of bins 0..H-1, element H the (real) Nyquist bin in the
// place of bin 0's imaginary part, elements H+1..N-1 the imaginary parts of bins 1..H-1.

#include "block/BLOFFT.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "block/Block.h"
#include "platform/ContractCheck.h"

namespace {

constexpr const char* kSource = "BLOFFT";
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kHalfRoot = 0.707106781186548;
constexpr int kChunk = 1 << 13;  // complex values per cache-resident chunk (128 KiB)

// The process-wide twiddle tables: made for a block size and a direction, rebuilt when either changes.
double* SinTable = nullptr;
double* CosTable = nullptr;
int iTableSize = 0;   // the block size the tables were made for; 0: no tables
int iTableKind = -1;  // 0: forward (period N/2), 1: inverse (period N)
int iTableBuilds = 0;

// Releases the tables when the program ends.
class CTablesKiller {
 public:
  CTablesKiller() {}
  ~CTablesKiller() { FreeTables(); }
};

CTablesKiller TablesKiller;

// An allocation that fails leaves the transform nothing to work with: it ends the process through the
// contract check that names the arrays, as a failed Block allocation does.
std::unique_ptr<double[]> Allocate(int n) {
  return std::unique_ptr<double[]>(new (std::nothrow) double[static_cast<std::size_t>(n)]);
}

void PrepareTables(int N, int iKind) {
  if (iTableSize == N && iTableKind == iKind) return;
  FreeTables();
  SinTable = new (std::nothrow) double[static_cast<std::size_t>(N)];
  CosTable = new (std::nothrow) double[static_cast<std::size_t>(N)];
  CONTRACT_CHECK(SinTable && CosTable, "SinTable && CosTable", kSource);
  std::memset(SinTable, 0, sizeof(double) * static_cast<std::size_t>(N));
  std::memset(CosTable, 0, sizeof(double) * static_cast<std::size_t>(N));
  FillTables(iKind == 0 ? N / 2 : N, SinTable, CosTable);
  iTableSize = N;
  iTableKind = iKind;
  ++iTableBuilds;
}

// Butterfly of one upper and one lower element whose lower input is already multiplied by W.
inline void Combine(double& ur, double& ui, double& lr, double& li, double tr, double ti) {
  lr = ur - tr;
  li = ui - ti;
  ur = ur + tr;
  ui = ui + ti;
}

// Butterflies at offsets iFrom..iTo-1 of one group, W at offset m being (wr[m], wi[m]).
inline void CombineRange(double* __restrict ur, double* __restrict ui, double* __restrict lr,
                         double* __restrict li, int iFrom, int iTo, const double* __restrict wr,
                         const double* __restrict wi) {
  for (int m = iFrom; m < iTo; ++m) {
    const double tr = wr[m] * lr[m] - wi[m] * li[m];
    const double ti = wr[m] * li[m] + wi[m] * lr[m];
    Combine(ur[m], ui[m], lr[m], li[m], tr, ti);
  }
}

// The butterflies of the stage of half-size b over the groups starting in iFrom..iTo-1. W at offset m
// is (pWr[m * iStride], pWi[m * iStride]); the factors 1, -j, (1-j)/sqrt2 and -(1+j)/sqrt2 need no table.
void RunStage(double* re, double* im, int b, int iFrom, int iTo, const double* pWr, const double* pWi,
              int iStride) {
  const int q = b / 4;
  for (int g = iFrom; g < iTo; g += 2 * b) {
    double* ur = re + g;
    double* ui = im + g;
    double* lr = re + g + b;
    double* li = im + g + b;
    Combine(ur[0], ui[0], lr[0], li[0], lr[0], li[0]);
    if (b >= 2) {
      const int h = b / 2;
      Combine(ur[h], ui[h], lr[h], li[h], li[h], -lr[h]);
    }
    if (b >= 4) {
      const double tr1 = (lr[q] + li[q]) * kHalfRoot, ti1 = (li[q] - lr[q]) * kHalfRoot;
      Combine(ur[q], ui[q], lr[q], li[q], tr1, ti1);
      const int r = 3 * q;
      const double tr3 = (li[r] - lr[r]) * kHalfRoot, ti3 = -((lr[r] + li[r]) * kHalfRoot);
      Combine(ur[r], ui[r], lr[r], li[r], tr3, ti3);
    }
    if (b < 8) continue;
    if (iStride == 1) {
      CombineRange(ur, ui, lr, li, 1, q, pWr, pWi);
      CombineRange(ur, ui, lr, li, q + 1, 2 * q, pWr, pWi);
      CombineRange(ur, ui, lr, li, 2 * q + 1, 3 * q, pWr, pWi);
      CombineRange(ur, ui, lr, li, 3 * q + 1, b, pWr, pWi);
    } else {
      for (int m = 1; m < b; ++m) {
        if (m == q || m == 2 * q || m == 3 * q) continue;
        const double wr = pWr[m * iStride], wi = pWi[m * iStride];
        const double tr = wr * lr[m] - wi * li[m];
        const double ti = wr * li[m] + wi * lr[m];
        Combine(ur[m], ui[m], lr[m], li[m], tr, ti);
      }
    }
  }
}

// The split step's factors for odd k, cos(pi k/n) and -sin(pi k/n), evaluated once per size and kept:
// the same values as evaluating them in every transform. Pair k sits at [k-1], [k]. Null when the
// cache cannot be had; the factors are then evaluated in place.
std::unique_ptr<double[]> g_pOddFactors;
int g_iOddSize = 0;

const double* OddFactors(int n) {
  if (g_iOddSize == n && g_pOddFactors) return g_pOddFactors.get();
  g_pOddFactors.reset(new (std::nothrow) double[static_cast<std::size_t>(n)]);
  g_iOddSize = g_pOddFactors ? n : 0;
  if (!g_pOddFactors) return nullptr;
  for (int k = 1; k < n; k += 2) {
    g_pOddFactors[k - 1] = std::cos(kPi * k / n);
    g_pOddFactors[k] = -std::sin(kPi * k / n);
  }
  return g_pOddFactors.get();
}

}  // namespace

int Log2(int N) {
  int M = 0;
  while ((1LL << M) < N) ++M;
  CONTRACT_CHECK((1LL << M) == N, "(1 << M) == N", kSource);
  return M;
}

void FillTables(int m, double* pSin, double* pCos) {
  const double c = std::cos(kTwoPi / m);
  const double s = -std::sqrt(1.0 - c * c);
  double re = 1.0, im = 0.0;
  for (int i = 0; i < m; ++i) {
    pCos[i] = re;
    pSin[i] = im;
    const double dNext = re * c - im * s;
    im = re * s + im * c;
    re = dNext;
  }
}

void FreeTables() {
  if (iTableSize > 0) {
    delete[] SinTable;
    delete[] CosTable;
    SinTable = CosTable = nullptr;
    iTableSize = 0;
  }
}

int TableBuildCount() { return iTableBuilds; }

void BitReverse(int n, double* re, double* im) {
  int j = 0;
  for (int i = 0; i < n - 1; ++i) {
    if (i < j) {
      std::swap(re[i], re[j]);
      std::swap(im[i], im[j]);
    }
    int k = n >> 1;
    while (k <= j) {
      j -= k;
      k >>= 1;
    }
    j += k;
  }
}

void ComplexFFT(int M, int n, bool bInverse, double* re, double* im, const double* pSin,
                const double* pCos) {
  BitReverse(n, re, im);
  if (bInverse)
    for (int i = 0; i < n; ++i) im[i] = -im[i];
  // The table entries of stage b (every n/(2b)-th), gathered into [b, 2b) of a scratch pair so that
  // the butterflies read them contiguously; the last stage reads the tables as they are. Without the
  // scratch the tables are read with their stride.
  std::unique_ptr<double[]> pScratch(new (std::nothrow) double[static_cast<std::size_t>(n)]);
  double* gr = pScratch.get();
  double* gi = gr ? gr + n / 2 : nullptr;
  if (gr) {
    for (int b = 8; b < n / 2; b <<= 1) {
      const int iStride = n / (2 * b);
      for (int m = 0; m < b; ++m) {
        gr[b + m] = pCos[m * iStride];
        gi[b + m] = pSin[m * iStride];
      }
    }
  }
  const auto Stage = [&](int iStage, int iFrom, int iTo) {
    const int b = 1 << iStage;
    if (b >= 8 && 2 * b < n && gr)
      RunStage(re, im, b, iFrom, iTo, gr + b, gi + b, 1);
    else
      RunStage(re, im, b, iFrom, iTo, pCos, pSin, n / (2 * b));
  };
  // The stages whose blocks fit in a chunk run chunk by chunk, all of them on one chunk before the
  // next, so that the chunk stays in cache. Each butterfly still sees the same inputs.
  const int iChunk = n < kChunk ? n : kChunk;
  int iSmall = 0;
  while (iSmall < M && (2 << iSmall) <= iChunk) ++iSmall;
  for (int c = 0; c < n; c += iChunk)
    for (int iStage = 0; iStage < iSmall; ++iStage) Stage(iStage, c, c + iChunk);
  for (int iStage = iSmall; iStage < M; ++iStage) Stage(iStage, 0, n);
  const double dScale = 1.0 / std::sqrt(static_cast<double>(n));
  const double dImScale = bInverse ? -dScale : dScale;
  for (int i = 0; i < n; ++i) {
    re[i] *= dScale;
    im[i] *= dImScale;
  }
}

void SplitSpectrum(int n, const double* pSin, const double* pCos, double* re, double* im) {
  std::unique_ptr<double[]> RealDummy = Allocate(n), ImagDummy = Allocate(n);
  CONTRACT_CHECK(ImagDummy && RealDummy, "ImagDummy && RealDummy", kSource);
  double* R = RealDummy.get();
  double* I = ImagDummy.get();
  const double dRoot2 = std::sqrt(2.0);
  R[0] = (re[0] + im[0]) / dRoot2;
  I[0] = 0.0;
  const double* pOdd = OddFactors(n);
  for (int k = 1; k < n; ++k) {
    const int m = n - k;
    double c, s;
    if (k & 1) {
      if (pOdd) {
        c = pOdd[k - 1];
        s = pOdd[k];
      } else {
        c = std::cos(kPi * k / n);
        s = -std::sin(kPi * k / n);
      }
    } else {
      c = pCos[k / 2];
      s = pSin[k / 2];
    }
    const double A = re[k] + re[m], B = im[k] + im[m];
    const double C = re[k] - re[m], D = im[k] - im[m];
    R[k] = (A + c * B + s * C) / dRoot2;
    I[k] = (D + s * B - c * C) / dRoot2;
  }
  std::memcpy(re, R, sizeof(double) * static_cast<std::size_t>(n));
  std::memcpy(im, I, sizeof(double) * static_cast<std::size_t>(n));
}

Block& Block::FFT() {
  const int N = m_iSize;
  const int H = N / 2;
  const int M = Log2(H);
  PrepareTables(N, 0);
  std::unique_ptr<double[]> dr = Allocate(H), di = Allocate(H);
  CONTRACT_CHECK(dr && di, "dr && di", kSource);
  double* x = m_pData.get();
  double alt = 0.0;
  for (int i = 0; i < H; ++i) {
    dr[i] = x[2 * i];
    di[i] = x[2 * i + 1];
    alt += x[2 * i];
    alt -= x[2 * i + 1];
  }
  ComplexFFT(M, H, false, dr.get(), di.get(), SinTable, CosTable);
  SplitSpectrum(H, SinTable, CosTable, dr.get(), di.get());
  std::memcpy(x, dr.get(), sizeof(double) * static_cast<std::size_t>(H));
  std::memcpy(x + H, di.get(), sizeof(double) * static_cast<std::size_t>(H));
  m_dStep = 1.0 / (N * m_dStep);
  m_eDomain = dmComp;
  x[0] *= 2.0;
  x[H] = 2.0 * alt / std::sqrt(static_cast<double>(N));
  return *this;
}

Block& Block::InverseFFT() {
  const int N = m_iSize;
  // A spectrum has at least the pair of bin 0 and the Nyquist bin.
  CONTRACT_CHECK(N >= 2, "(1 << M) == N", kSource);
  const int M = Log2(N);
  const int H = N / 2;
  PrepareTables(N, 1);
  double* x = m_pData.get();
  const double c = x[H];
  x[0] *= 0.5;
  std::unique_ptr<double[]> dr(new (std::nothrow) double[static_cast<std::size_t>(N)]());
  std::unique_ptr<double[]> di(new (std::nothrow) double[static_cast<std::size_t>(N)]());
  CONTRACT_CHECK(dr && di, "dr && di", kSource);
  std::memcpy(dr.get(), x, sizeof(double) * static_cast<std::size_t>(H));
  std::memcpy(di.get(), x + H, sizeof(double) * static_cast<std::size_t>(H));
  ComplexFFT(M, N, true, dr.get(), di.get(), SinTable, CosTable);
  const double dNyquist = 0.5 * c / std::sqrt(static_cast<double>(N));
  for (int t = 0; t < N; t += 2) {
    x[t] = dr[t] + dNyquist;
    x[t + 1] = dr[t + 1] - dNyquist;
  }
  m_dStep = 1.0 / (N * m_dStep);
  m_eDomain = dmReal;
  return *this;
}
