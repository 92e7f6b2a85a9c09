#include "app/TModelForm.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/FormControls.h"
#include "platform/ParseFloatText.h"
#include "platform/qt/QtCanvas.h"

TModelForm* ModelForm = nullptr;

namespace {

constexpr int kPrecision = 5;  // significant digits shown

// The dialog's own texts for values beyond single precision read back as what they show; ParseFloatText
// takes no "INF" and would make them 0.
float Parse(const QLineEdit* pEdit) {
  const QString sText = pEdit->text();
  if (sText == QLatin1String("INF")) return std::numeric_limits<float>::infinity();
  if (sText == QLatin1String("-INF")) return -std::numeric_limits<float>::infinity();
  if (sText == QLatin1String("NAN")) return std::numeric_limits<float>::quiet_NaN();
  return ParseFloatText(sText.toStdString());
}

}  // namespace

TModelForm::TModelForm(QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint) {
  setWindowTitle(QStringLiteral("Model"));
  setFont(QtCanvas::Font());
  setFixedSize(201, 160);
  move(200, 108);

  DurationEdit = NewEdit(this, "10", 24, 33);
  FreqEdit = NewEdit(this, "1000", 24, 81);
  FreqEdit->setToolTip(QStringLiteral("Set zero to disable filtration (create white noise)"));
  BandEdit = NewEdit(this, "800", 120, 81);
  BandEdit->setToolTip(QStringLiteral("Set zero to create sine wave"));
  DurationLabel = NewLabel(this, "&Duration,s", 24, 17, DurationEdit);
  Label5 = NewLabel(this, "Fre&q, Hz", 24, 65, FreqEdit);
  BandLabel = NewLabel(this, "&Band, Hz", 120, 65, BandEdit);

  OkBtn = NewButton(this, "&OK", 24, 120, 75, 25);
  OkBtn->setDefault(true);
  CancelBtn = NewButton(this, "C&ancel", 112, 120, 75, 25);

  setTabOrder(DurationEdit, FreqEdit);
  setTabOrder(FreqEdit, BandEdit);
  setTabOrder(BandEdit, OkBtn);
  setTabOrder(OkBtn, CancelBtn);
  DurationEdit->setFocus();

  connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
  connect(FreqEdit, &QLineEdit::textChanged, this, [this] { FreqEditChange(); });
  connect(BandEdit, &QLineEdit::textChanged, this, [this] { BandEditChange(); });
}

bool TModelForm::Execute(double* pDuration, double* pFreq, double* pBand) {
  m_pDuration = pDuration;
  m_pFreq = pFreq;
  m_pBand = pBand;
  if (pFreq) FreqEdit->setText(FormatFixed(*pFreq, 1));
  if (pBand) BandEdit->setText(FormatFixed(*pBand, 1));
  if (pDuration) DurationEdit->setText(FormatFixed(*pDuration, 0));
  // The edits' own change events ran in the order the texts were set: bring caption and band row in
  // line with all of them.
  BandEditChange();
  FreqEditChange();
  DurationLabel->setVisible(pDuration != nullptr);
  DurationEdit->setVisible(pDuration != nullptr);
  (pDuration ? DurationEdit : FreqEdit)->setFocus();
  const bool bOk = exec() == QDialog::Accepted;
  // A dialog closed otherwise than by OK must not keep the locations for a later OK.
  m_pDuration = m_pFreq = m_pBand = nullptr;
  return bOk;
}

// Nothing is checked against a range: the callers decide what the numbers mean.
void TModelForm::OkBtnClick() {
  if (m_pFreq) *m_pFreq = Parse(FreqEdit);
  if (m_pBand) *m_pBand = Parse(BandEdit);
  if (m_pDuration) *m_pDuration = Parse(DurationEdit);
  m_pDuration = m_pFreq = m_pBand = nullptr;
  accept();
}

void TModelForm::CancelBtnClick() { reject(); }

void TModelForm::FreqEditChange() {
  const bool bFiltered = Parse(FreqEdit) != 0;
  BandLabel->setVisible(bFiltered);
  BandEdit->setVisible(bFiltered);
  if (bFiltered)
    BandEditChange();
  else
    setWindowTitle(QStringLiteral("Noise"));
}

// The band alone decides here; FreqEditChange overrides it when the frequency is 0.
void TModelForm::BandEditChange() {
  setWindowTitle(Parse(BandEdit) != 0 ? QStringLiteral("Noise") : QStringLiteral("Sine"));
}

QString TModelForm::FormatFixed(double dValue, int iDigits) {
  if (!std::isfinite(dValue)) return QString::fromLatin1(std::isnan(dValue) ? "NAN" : dValue < 0 ? "-INF" : "INF");
  // The decimal exponent after rounding to kPrecision significant digits.
  char szSci[64];
  const auto sci = std::to_chars(szSci, szSci + sizeof szSci, dValue, std::chars_format::scientific, kPrecision - 1);
  std::string sSci(szSci, sci.ptr);
  const std::size_t iE = sSci.find('e');
  const int iExp = std::atoi(sSci.c_str() + iE + 1);

  std::string sText;
  if (iExp >= kPrecision) {
    // More integer digits than the precision: mantissa and exponent.
    sText = sSci.substr(0, iE) + "E+" + std::to_string(iExp);
  } else {
    // Rounded once, at whichever comes first: the last significant digit or the last decimal; then
    // padded with zeros to iDigits decimals.
    const int iKeep = std::min(iDigits, kPrecision - 1 - iExp);
    // Halves go away from zero, as the toolkit rounds (2.5 s is shown as 3); to_chars would round them
    // to even. The scaling is exact in long double for up to 3 decimals.
    const long double lScaled = static_cast<long double>(dValue) * std::pow(10.0L, iKeep);
    if (std::fabs(lScaled - std::trunc(lScaled)) == 0.5L)
      dValue = static_cast<double>((std::trunc(lScaled) + (lScaled < 0 ? -1 : 1)) / std::pow(10.0L, iKeep));
    char szFix[512];
    const auto fix = std::to_chars(szFix, szFix + sizeof szFix, dValue, std::chars_format::fixed, iKeep);
    sText.assign(szFix, fix.ptr);
    if (iKeep < iDigits) sText += (iKeep == 0 ? "." : "") + std::string(static_cast<std::size_t>(iDigits - iKeep), '0');
  }
  // A negative value that rounds to zero is shown as zero.
  if (sText[0] == '-' && sText.find_first_not_of("-0.") == std::string::npos) sText.erase(0, 1);
  const char* pszSep = std::localeconv()->decimal_point;
  const std::string sSep = pszSep && *pszSep ? pszSep : ".";
  if (const std::size_t iDot = sText.find('.'); iDot != std::string::npos) sText.replace(iDot, 1, sSep);
  return QString::fromLocal8Bit(sText.c_str());
}
