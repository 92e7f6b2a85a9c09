#pragma once

#include <cstdint>
#include <memory>

#include "block/BlockMinMax.h"
#include "platform/FileOutcome.h"

class SafeFileWriter;
class TCanvas;
class TImage;
struct TRect;

// What the elements of a block mean.
enum BlockDomain : std::uint8_t {
  dmReal = 0,   // real values: samples, envelope points, filter outputs
  dmComp = 1,   // a spectrum: real parts of the bins in the lower half, imaginary parts in the upper half
  dmPower = 2,  // a power spectrum: values in the lower half; the upper half lies outside the default range
};

// The numeric array of the system: an owned array of doubles with the abscissa of its first element, the
// step between elements, a domain, a unit text and a range-checking switch.
//
// Range convention: operations over part of a block take iKd (first index) and iKf (last index,
// inclusive), defaults 0 and -1; a negative iKf means to the end (the middle for a dmPower block). A
// resolved range must lie inside the block, or the process ends (contract check). A range with iKd > iKf
// touches no element.
class Block {
 public:
  Block();
  explicit Block(int iSize);
  // Copies the values only: the attributes keep their defaults.
  Block(const Block& bSrc);
  Block& operator=(const Block&) = delete;
  virtual ~Block();

  int GetSize() const { return m_iSize; }
  BlockDomain& Domain() { return m_eDomain; }
  BlockDomain Domain() const { return m_eDomain; }
  double Origin() const { return m_dOrigin; }
  void SetOrigin(double dOrigin) { m_dOrigin = dOrigin; }
  double Step() const { return m_dStep; }
  void SetStep(double dStep) { m_dStep = dStep; }
  std::uint8_t Reserved() const { return m_cReserved; }
  void SetReserved(std::uint8_t cReserved) { m_cReserved = cReserved; }
  const char* Units() const { return m_szUnits; }
  double* Data() { return m_pData.get(); }
  const double* Data() const { return m_pData.get(); }

  // Frees the old array and allocates iSize zeros; every attribute goes back to its default. This is
  // also how a block is cleared. An allocation that fails ends the process (contract check).
  void Resize(int iSize);
  // The same, but false (an empty block) when the memory for iSize values cannot be had.
  bool TryResize(int iSize);

  // Element i. Outside the block: with range checking on the process ends; with it off a shared scratch
  // element is set to 0.0 and returned, so a read gives 0.0 and a write is lost.
  double& operator[](int i) {
    if (static_cast<unsigned>(i) < static_cast<unsigned>(m_iSize)) return m_pData[i];
    return OutOfRange();
  }
  bool DoCheckRange(bool bCheck);  // returns the previous setting

  Block& Fill(double dValue, int iKd = 0, int iKf = -1);
  // Copies bSrc[iKd..iKf] to this[iKn..]; the range is resolved against this block.
  Block& Copy(const Block& bSrc, int iKd = 0, int iKf = -1, int iKn = 0);

  Block& operator+=(const Block& bOper);
  Block& operator-=(const Block& bOper);
  Block& operator*=(const Block& bOper);  // complex product when both blocks are dmComp
  Block& operator/=(const Block& bOper);  // 0.0 where the divisor is 0.0
  Block& operator+=(double dValue);
  Block& operator*=(double dValue);

  void MinMax(BlockMinMax& mm, int iKd = 0, int iKf = -1) const;
  double Sum(int iKd = 0, int iKf = -1) const;
  double Mean(int iKd = 0, int iKf = -1) const;
  double StdDev(int iKd = 0, int iKf = -1) const;
  Block& RemoveMean();
  // Fills the zero elements between non-zero ones with a cubic ease; cyclic also across the wrap.
  Block& Interpolate(bool bCyclic);

  Block& Integrate();
  Block& FillGapsLinear();
  Block& Abs();
  Block& Clip(double dA, double dB);
  Block& Histogram(Block& bHist, int iKd = 0, int iKf = -1) const;
  Block& Max(const Block& bOper);

  // Drawing (BlockPlot.cpp).
  void Draw(TCanvas* pCanvas, TRect r, int kd, int kf, double dLow, double dHigh, int iNx, int iNy,
            bool bLog);
  void Plot(TImage* pImage, int kd, int kf, double dLow, double dHigh, int iNx, int iNy);
  void Plot(TImage* pImage, double dLow, double dHigh, int iNx, int iNy);

  // Block files (BlockFile.cpp). The WithCause forms tell why a file failed: the system's words, or "not a
  // block file", "no values to load", "not enough memory" and the like; Save and Load give their success.
  bool Save(const char* pszFile) const;
  // The same bytes into a writer that the caller finishes and commits; false once a write failed.
  bool SaveTo(SafeFileWriter& writer) const;
  bool Load(const char* pszFile, int iKd = 0, int iN = -1);
  FileOutcome SaveWithCause(const char* pszFile) const;
  FileOutcome LoadWithCause(const char* pszFile, int iKd = 0, int iN = -1);

  // Spectral transforms (BLOFFT.cpp, BlockSpectrum.cpp).
  Block& FFT();
  Block& InverseFFT();
  Block& SignedSqrt();
  Block& Differentiate();
  void ToPolar(Block& bMagn, Block& bPhase) const;
  Block& FromPolar(const Block& bMagn, const Block& bPhase);
  Block& ToPower();
  Block& SmoothSpectrum();
  Block& ToDecibels();
  Block& FromDecibels();
  Block& MulConj(const Block& nt);
  Block& Spectrum(bool bSmooth, bool bDecibel);
  Block& Convolve(Block& bKernel, bool (*fnProgress)(void*), void* pData, int iSteps);

 protected:
  // Resolves a negative iKf and checks that the range lies inside the block.
  void ResolveRange(int& iKd, int& iKf) const;

 private:
  double& OutOfRange();

  std::int32_t m_iSize;
  std::unique_ptr<double[]> m_pData;
  double m_dOrigin;
  double m_dStep;
  BlockDomain m_eDomain;
  std::uint8_t m_cReserved;
  bool m_bDoCheckRange;
  char m_szUnits[11];
};

// From a real signal of power-of-two size: its envelope and its instantaneous frequency in radians per
// sample, through its Hilbert transform.
void InstantFrequency(Block& bSignal, Block& bEnvelope, Block& bFrequency);
