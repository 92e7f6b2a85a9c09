#pragma once

// The part of the sound the waveform strip shows: nCount samples from iFirst, all of them unless zoomed
// in. Zooming keeps the sample under the given point of the strip where it is; nothing goes outside the
// sound, and no view is narrower than kMinCount samples (or the whole sound, when shorter).
class TWaveView {
 public:
  static constexpr int kMinCount = 16;

  // The whole of a sound of nSamples.
  void Reset(int nSamples);
  // The same view when the sound kept its length, the whole of it otherwise.
  void Fit(int nSamples);

  int First() const { return m_iFirst; }
  int Count() const { return m_nCount; }
  int Samples() const { return m_nSamples; }
  bool IsWhole() const { return m_nCount >= m_nSamples; }

  // dFactor > 1 shows fewer samples, < 1 more; dAt is the point of the strip (0 left edge, 1 right edge)
  // that keeps its sample.
  void ZoomAt(double dFactor, double dAt);
  // Moves by nSamples (positive: later), or to iFirst; both stop at the sound's ends.
  void ScrollBy(int nSamples);
  void ScrollTo(int iFirst);

  // The sample at point dAt of the strip, and the point of a sample (-1 when it is not shown).
  int SampleAt(double dAt) const;
  double PointOf(int iSample) const;

 private:
  int m_nSamples = 0;
  int m_iFirst = 0;
  int m_nCount = 0;
};
