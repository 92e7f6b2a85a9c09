#pragma once

class TProgressBar;

// Maps a job of any number of work units onto about a hundred steps of a progress bar, so the bar is
// touched a bounded number of times whatever the job's length. Call Step() once per unit, total times in
// all; the bar then stands at its Max. Destruction puts the bar back to 0. A null bar is allowed (the job
// then reports nowhere).
class TProgressWrapper {
 public:
  TProgressWrapper(TProgressBar* pBar, int iTotal);
  ~TProgressWrapper();
  TProgressWrapper(const TProgressWrapper&) = delete;
  TProgressWrapper& operator=(const TProgressWrapper&) = delete;

  void Step() {
    const int c = m_iCounter++;
    if (m_pBar && c % m_iStep == 0) StepBar();
  }
  // iUnits units at once: the bar steps as iUnits calls of Step() would step it.
  void Step(int iUnits);

 private:
  void StepBar();

  TProgressBar* m_pBar;
  int m_iStep;
  int m_iCounter;
};
