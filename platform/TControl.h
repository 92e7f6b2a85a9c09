#pragma once

#include <string>

// The hint (tooltip) of a control and its show-hint switch.
class TControl {
 public:
  virtual ~TControl() = default;
  virtual void SetHint(const std::string& sHint) = 0;
  virtual std::string Hint() const = 0;
  virtual void SetShowHint(bool bShow) = 0;
  virtual bool ShowHint() const = 0;
};
