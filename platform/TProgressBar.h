#pragma once

// A progress bar with Min, Max and Position. StepIt adds the bar's step of 1 (never beyond Max) and, like
// Repaint, shows the bar at once: no event loop turns while a long job runs.
class TProgressBar {
 public:
  virtual ~TProgressBar() = default;
  virtual int Min() const = 0;
  virtual int Max() const = 0;
  virtual void SetMax(int iMax) = 0;
  virtual int Position() const = 0;
  virtual void SetPosition(int iPosition) = 0;
  virtual void StepIt() = 0;
  virtual void Show() = 0;
  virtual void Repaint() = 0;
};
