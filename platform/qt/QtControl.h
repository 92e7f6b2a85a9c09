#pragma once

#include <string>

#include "platform/TControl.h"

class QWidget;

// The hint of a widget: its tooltip while the show-hint switch is on, no tooltip while it is off (the
// text is kept).
class QtControl : public TControl {
 public:
  explicit QtControl(QWidget* pWidget) : m_pWidget(pWidget) {}

  void SetHint(const std::string& sHint) override;
  std::string Hint() const override { return m_sHint; }
  void SetShowHint(bool bShow) override;
  bool ShowHint() const override { return m_bShowHint; }

 private:
  void Apply();

  QWidget* m_pWidget;
  std::string m_sHint;
  bool m_bShowHint = false;
};
